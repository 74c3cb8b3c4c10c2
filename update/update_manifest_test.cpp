/*
 * Tests reading a manifest, choosing a platform's download and deciding on an update, with bodies
 * given as text and no network. Two small builders put JSON together from raw pieces, and tables
 * of cases run it through readUpdateManifest, downloadFor and updateFromResponse. Refusals are
 * caught as UpdateError and their message is compared, so the wording is fixed here as well. The
 * platform is passed explicitly in the choices and decisions, which keeps them independent of the
 * build's own target.
 */
#include "update/update_manifest.h"

#include <gtest/gtest.h>

#include "update/update_error.h"

namespace corvana::update {
namespace {

// Repeats the text from the implementation, where the constant is private to its file. A change of
// wording has to be made in both places.
constexpr std::string_view HEADING = "failed to deserialize update response: ";

// A manifest with `platforms` holding the given entries (JSON members).
std::string platformsManifest(std::string_view version, std::string_view entries) {
    // The notes are outside ASCII, so the tests also see whether such text passes through
    // unchanged. `entries` goes in as it is: several need commas between them, and an empty one
    // leaves an empty object.
    return R"({"version":")" + std::string(version) +
           R"(","notes":"修复若干问题","pub_date":"2026-01-05T08:00:00Z","platforms":{)" + std::string(entries) +
           "}}";
}

std::string entry(std::string_view key, std::string_view url) {
    // Nothing is escaped, so a key or address with a quote or a backslash would break the JSON.
    return "\"" + std::string(key) + R"(":{"url":")" + std::string(url) + R"(","signature":"c2ln"})";
}

TEST(UpdateManifest, PlatformKeysInOrder) {
    EXPECT_EQ(platformKeys(LINUX_X86_64), (std::vector<std::string>{"linux-x86_64-tar", "linux-x86_64"}));
    EXPECT_EQ(platformKeys(WINDOWS_X86_64), (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
    // Holds only in a build whose target is Linux.
    EXPECT_EQ(buildPlatform().os, "linux");
}

TEST(UpdateManifest, ReadsBothForms) {
    const UpdateManifest m = readUpdateManifest(platformsManifest(
        "1.2.0", entry("linux-x86_64-tar", "https://h/releases/v1.2.0/corvana.tar") + "," +
                     entry("windows-x86_64-nsis", "https://h/releases/v1.2.0/setup.exe")));
    EXPECT_EQ(m.version, "1.2.0");
    EXPECT_EQ(m.notes, "修复若干问题");
    EXPECT_EQ(m.pubDate, "2026-01-05T08:00:00Z");
    // A manifest with only `platforms` must leave the top-level download unset rather than empty.
    EXPECT_FALSE(m.topLevel);
    EXPECT_EQ(downloadFor(m, LINUX_X86_64).url, "https://h/releases/v1.2.0/corvana.tar");
    EXPECT_EQ(downloadFor(m, WINDOWS_X86_64).url, "https://h/releases/v1.2.0/setup.exe");
    EXPECT_EQ(downloadFor(m, LINUX_X86_64).signature, "c2ln");

    // With no `platforms` at all, the one top-level download answers for both targets.
    const UpdateManifest single =
        readUpdateManifest(R"({"version":"1.2.0","url":"http://127.0.0.1:8080/x.tar","signature":"c2ln"})");
    EXPECT_EQ(single.notes, "");
    EXPECT_EQ(single.pubDate, "");
    EXPECT_EQ(downloadFor(single, LINUX_X86_64).url, "http://127.0.0.1:8080/x.tar");
    EXPECT_EQ(downloadFor(single, WINDOWS_X86_64).url, "http://127.0.0.1:8080/x.tar");
}

TEST(UpdateManifest, PlatformKeysAreSoughtInOrderThenTheTopLevel) {
    // The first two rows hold the same entries in opposite order: the order of the keys sought
    // decides, not the order in the document. Entries for aarch64 or a deb installer match neither
    // key, since keys are compared whole. With a top-level download the update names
    // linux-x86_64-tar, the first key sought, although no such entry exists.
    const struct {
        std::string entries;
        std::string topLevel;
        std::string expected;  // the URL chosen for Linux, or "" for an error
        std::string key;       // the platform key the update names
    } cases[] = {
        {entry("linux-x86_64-tar", "https://a") + "," + entry("linux-x86_64", "https://b"), "", "https://a",
         "linux-x86_64-tar"},
        {entry("linux-x86_64", "https://b") + "," + entry("linux-x86_64-tar", "https://a"), "", "https://a",
         "linux-x86_64-tar"},
        {entry("linux-x86_64", "https://b"), "", "https://b", "linux-x86_64"},
        {entry("linux-x86_64", "https://b"), R"("url":"https://top","signature":"c2ln",)", "https://b", "linux-x86_64"},
        {entry("windows-x86_64-nsis", "https://w"), R"("url":"https://top","signature":"c2ln",)", "https://top",
         "linux-x86_64-tar"},
        {entry("windows-x86_64-nsis", "https://w") + "," + entry("linux-aarch64", "https://arm"), "", "", ""},
        {entry("linux-x86_64-deb", "https://deb"), "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        // `topLevel` goes in front of `version`, which is why its texts end with a comma.
        const std::string body = R"({)" + c.topLevel + R"("version":"1.2.0","platforms":{)" + c.entries + "}}";
        const UpdateManifest m = readUpdateManifest(body);
        if (c.expected.empty()) {
            try {
                // The manifest itself was read without complaint above; only the search for a
                // download may fail.
                downloadFor(m, LINUX_X86_64);
                ADD_FAILURE() << "no error for " << body;
            } catch (const UpdateError& e) {
                EXPECT_EQ(std::string(e.what()),
                          std::string(HEADING) +
                              "the manifest has no download for linux-x86_64-tar or linux-x86_64 in `platforms` "
                              "and no top-level `url` and `signature`");
            }
        } else {
            EXPECT_EQ(downloadFor(m, LINUX_X86_64).url, c.expected) << body;
            // 1.1.0 is lower than the 1.2.0 of each body, so an update must come back and its
            // platformKey can be checked.
            const auto update = updateFromResponse(200, body, "1.1.0", LINUX_X86_64);
            ASSERT_TRUE(update) << body;
            EXPECT_EQ(update->download.url, c.expected) << body;
            EXPECT_EQ(update->platformKey, c.key) << body;
        }
    }
}

TEST(UpdateManifest, BodiesThatAreNotManifestsAreRefusedWithTheReason) {
    // `reason` is only the start where the rest is the JSON parser's own text. The dates go wrong
    // in different ways: no time, a day February lacks, hour 24 and no zone. The last two rows
    // show that a top-level `url` demands a `signature`, and that a null one counts as present but
    // is not a text.
    const struct {
        std::string body;
        std::string reason;  // the start of the text after the heading
    } cases[] = {
        {"", "[json.exception.parse_error"},
        {"<html>502 Bad Gateway</html>", "[json.exception.parse_error"},
        {R"({"version":"1.2.0",)", "[json.exception.parse_error"},
        {R"(["1.2.0"])", "the manifest is not a JSON object"},
        {R"({"platforms":{}})", "missing field `version`"},
        {R"({"version":120,"platforms":{}})", "`version` is not a text"},
        {R"({"version":"v1.2.0","platforms":{}})", "`version` is not a semantic version: v1.2.0"},
        {R"({"version":"1.2","platforms":{}})", "`version` is not a semantic version: 1.2"},
        {R"({"version":"1.2.0","notes":["a"],"platforms":{}})", "`notes` is not a text"},
        {R"({"version":"1.2.0","pub_date":"2026-01-05","platforms":{}})",
         "`pub_date` is not an RFC 3339 date and time: 2026-01-05"},
        {R"({"version":"1.2.0","pub_date":"2026-02-30T08:00:00Z","platforms":{}})", "`pub_date` is not"},
        {R"({"version":"1.2.0","pub_date":"2026-01-05T24:00:00Z","platforms":{}})", "`pub_date` is not"},
        {R"({"version":"1.2.0","pub_date":"2026-01-05T08:00:00","platforms":{}})", "`pub_date` is not"},
        {R"({"version":"1.2.0","platforms":[]})", "`platforms` is not an object"},
        {R"({"version":"1.2.0","platforms":{"linux-x86_64":"https://a"}})", "platforms.linux-x86_64: not an object"},
        {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://a"}}})",
         "platforms.linux-x86_64: missing field `signature`"},
        {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"signature":"c2ln"}}})",
         "platforms.linux-x86_64: missing field `url`"},
        {R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"file:///bin/sh","signature":"c2ln"}}})",
         "platforms.linux-x86_64: `url` is not an http or https address: file:///bin/sh"},
        {R"({"version":"1.2.0","url":"https://a"})", "missing field `signature`"},
        {R"({"version":"1.2.0","url":"https://a","signature":null})", "`signature` is not a text"},
    };
    for (const auto& c : cases) {
        try {
            readUpdateManifest(c.body);
            ADD_FAILURE() << "accepted: " << c.body;
        } catch (const UpdateError& e) {
            const std::string message = e.what();
            // The heading and the reason are joined before comparing, so nothing may stand between
            // them.
            EXPECT_TRUE(message.starts_with(std::string(HEADING) + c.reason)) << c.body << "\n" << message;
        }
    }
    // Other forms that are fine: a null or absent note, a date with a fraction and an offset.
    for (std::string_view body : {
             R"({"version":"1.2.0","notes":null,"pub_date":"2024-02-29T23:59:60.123+08:00","platforms":{}})",
             R"({"version":"1.2.0","pub_date":"2026-01-05t08:00:00z","platforms":{},"extra":1})",
         }) {
        // The first body has a leap day and second 60, the second a lower-case t and z and a
        // member the reader does not know, which is ignored.
        EXPECT_NO_THROW(readUpdateManifest(body)) << body;
    }
}

TEST(UpdateManifest, AnUpdateOnlyForAStrictlyHigherVersion) {
    // The parts compare as numbers: 1.10.0 is above 1.9.0, though as text it would sort below. A
    // pre-release ranks below its release, so 1.2.0-rc.1 is no update for 1.2.0, while the reverse
    // is one. Build metadata does not count: 1.1.0+build.9 equals 1.1.0. The 201 row shows that
    // success is not limited to 200.
    const struct {
        int status;
        std::string_view published;
        std::string_view running;
        bool update;
    } cases[] = {
        {200, "1.2.0", "1.1.0", true},   {200, "1.1.0", "1.1.0", false},  {200, "1.0.9", "1.1.0", false},
        {200, "1.1.1", "1.1.0", true},   {200, "2.0.0", "1.10.0", true},  {200, "1.10.0", "1.9.0", true},
        {200, "1.2.0-rc.1", "1.1.0", true}, {200, "1.2.0-rc.1", "1.2.0", false},
        {200, "1.2.0-rc.2", "1.2.0-rc.1", true}, {200, "1.2.0-rc.1", "1.2.0-rc.1", false},
        {200, "1.2.0", "1.2.0-rc.1", true}, {200, "1.1.0+build.9", "1.1.0", false},
        {201, "1.2.0", "1.1.0", true},   {204, "1.2.0", "1.1.0", false},
    };
    for (const auto& c : cases) {
        const std::string body = platformsManifest(c.published, entry("linux-x86_64-tar", "https://h/a.tar"));
        // The 204 row gets an empty body, which would be refused if it were parsed. The
        // conditional makes a temporary string that ends with this statement; the update holds
        // strings of its own, so it can be checked afterwards.
        const auto update = updateFromResponse(c.status, c.status == 204 ? "" : body, c.running, LINUX_X86_64);
        EXPECT_EQ(update.has_value(), c.update) << c.published << " over " << c.running;
        if (update) {
            EXPECT_EQ(update->version, c.published);
            EXPECT_EQ(update->currentVersion, c.running);
            EXPECT_EQ(update->date, "2026-01-05T08:00:00Z");
            EXPECT_EQ(update->notes, "修复若干问题");
            EXPECT_EQ(update->download.url, "https://h/a.tar");
            // The stored manifest must equal the body received, including its order of members.
            EXPECT_EQ(update->manifest, body);
        }
    }
}

TEST(UpdateManifest, CheckErrors) {
    const std::string good = platformsManifest("1.2.0", entry("linux-x86_64-tar", "https://h/a.tar"));
    const std::string windowsOnly = platformsManifest("1.2.0", entry("windows-x86_64-nsis", "https://h/s.exe"));
    // The rows with `good` and a bad status show that the status decides before the body is looked
    // at. 199 lies just below the accepted range, and 304 is an error, not another way to say "no
    // update".
    const struct {
        int status;
        std::string body;
        std::string message;  // its start
    } cases[] = {
        {500, good, "update endpoint did not respond with a successful status code"},
        {404, "", "update endpoint did not respond with a successful status code"},
        {304, good, "update endpoint did not respond with a successful status code"},
        {199, good, "update endpoint did not respond with a successful status code"},
        {200, "", std::string(HEADING) + "[json.exception.parse_error"},
        {200, "{}", std::string(HEADING) + "missing field `version`"},
        {200, windowsOnly, std::string(HEADING) + "the manifest has no download for linux-x86_64-tar"},
    };
    for (const auto& c : cases) {
        try {
            updateFromResponse(c.status, c.body, "1.1.0", LINUX_X86_64);
            ADD_FAILURE() << "no error for " << c.status << " " << c.body;
        } catch (const UpdateError& e) {
            // Only the start is compared: the parser's text and the rest of the missing-download
            // message follow it. The status rows expect no heading, as their fault is not in the
            // manifest.
            EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << c.status << " " << c.body << "\n" << e.what();
        }
    }
}

}  // namespace
}  // namespace corvana::update
