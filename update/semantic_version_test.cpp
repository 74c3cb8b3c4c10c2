/*
 * Checks the parser first and then the order, as the precedence table gets its versions through
 * parseSemanticVersion. The tables favour the edges: the 64-bit limit, leading zeros, empty
 * identifiers and dashes within identifiers.
 */
#include "update/semantic_version.h"

#include <gtest/gtest.h>

namespace corvana::update {
namespace {

// Both suffixes are present to show where each is cut: the pre-release becomes a list, while the
// build metadata stays one text with its dot.
TEST(SemanticVersion, ReadsItsParts) {
    const auto v = parseSemanticVersion("1.22.333-rc.1+build.7");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->major, 1u);
    EXPECT_EQ(v->minor, 22u);
    EXPECT_EQ(v->patch, 333u);
    EXPECT_EQ(v->preRelease, (std::vector<std::string>{"rc", "1"}));
    EXPECT_EQ(v->build, "build.7");
    EXPECT_EQ(parseSemanticVersion("18446744073709551615.0.0")->major, UINT64_MAX);
}

// The same digits may be allowed in one place and not in another: 001 passes as build metadata, 01
// fails as a number or a pre-release. "-1.0.0" fails because the cut at its dash leaves no
// numbers, and the last case is one above the largest 64-bit value.
TEST(SemanticVersion, AcceptsOnlyTheStrictForm) {
    const struct {
        std::string_view text;
        bool ok;
    } cases[] = {
        {"0.0.0", true},
        {"1.2.0", true},
        {"1.0.0-alpha", true},
        {"1.0.0-alpha-beta.0.x-y", true},
        {"1.0.0-0A.is.legal", true},
        {"1.0.0+001", true},  // leading zeros are fine in build metadata
        {"1.0.0-rc.1+exp.sha.5114f85", true},
        {"1.0.0--", true},
        {"v1.2.0", false},
        {"1.2", false},
        {"1.2.3.4", false},
        {"01.2.3", false},
        {"1.02.3", false},
        {"1.2.03", false},
        {"1.0.0-01", false},
        {"1.0.0-", false},
        {"1.0.0+", false},
        {"1.0.0-a..b", false},
        {"1.0.0-a.", false},
        {"1.0.0+a..b", false},
        {"1.0.0-ä", false},
        {"1.0.0_1", false},
        {" 1.0.0", false},
        {"1.0.0 ", false},
        {"", false},
        {"1..0", false},
        {"-1.0.0", false},
        {"+1.0.0", false},
        {"18446744073709551616.0.0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parseSemanticVersion(c.text).has_value(), c.ok) << c.text;
}

// The two long numeric identifiers do not fit 64 bits; they are ordered by their 23 and 24 digits.
TEST(SemanticVersion, Precedence) {
    // Each row: a, b, the sign of comparePrecedence(a, b).
    const struct {
        std::string_view a;
        std::string_view b;
        int order;
    } cases[] = {
        {"1.1.0", "1.1.0", 0},
        {"1.2.0", "1.1.0", 1},
        {"1.1.1", "1.1.0", 1},
        {"2.0.0", "1.99.99", 1},
        {"1.10.0", "1.9.0", 1},  // numbers, not text
        {"1.0.9", "1.0.10", -1},
        {"1.0.0", "1.0.0-rc.1", 1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},  // the shorter list is lower
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numeric below alphanumeric
        {"1.0.0-alpha.beta", "1.0.0-beta", -1},
        {"1.0.0-beta", "1.0.0-beta.2", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},  // numeric identifiers by value
        {"1.0.0-beta.11", "1.0.0-rc.1", -1},
        {"1.0.0-rc.1", "1.0.0", -1},
        {"1.0.0-Z", "1.0.0-a", -1},  // ASCII order: capitals first
        {"1.0.0-a-b", "1.0.0-a", 1},
        {"1.0.0-99999999999999999999999", "1.0.0-100000000000000000000000", -1},
        {"1.0.0-1", "1.0.0-1a", -1},
        {"1.1.0+build.2", "1.1.0+build.1", 0},  // build metadata is ignored
        {"1.1.0+a", "1.1.0", 0},
        {"1.1.0-rc.1+a", "1.1.0-rc.1+b", 0},
    };
    for (const auto& c : cases) {
        const auto a = parseSemanticVersion(c.a);
        const auto b = parseSemanticVersion(c.b);
        // Stops the test at a row that does not parse, because the optionals are dereferenced
        // below.
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        const auto expected = c.order < 0 ? std::strong_ordering::less
                              : c.order > 0 ? std::strong_ordering::greater
                                            : std::strong_ordering::equal;
        EXPECT_EQ(comparePrecedence(*a, *b), expected) << c.a << " vs " << c.b;
        // `0 <=> expected` turns less into greater and keeps equal, so each row is also checked
        // with its sides swapped.
        EXPECT_EQ(comparePrecedence(*b, *a), 0 <=> expected) << c.b << " vs " << c.a;
        // Equal precedence is not newer: 1.1.0+build.2 is no update to 1.1.0+build.1.
        EXPECT_EQ(isNewer(*a, *b), c.order > 0) << c.a << " vs " << c.b;
    }
}

}  // namespace
}  // namespace corvana::update
