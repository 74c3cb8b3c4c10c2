/*
 * Parses a version by cutting it from the back: build metadata, then pre-release, then the three
 * numbers, any failure giving nullopt. The comparison relies on what the parser ensures, that no
 * identifier is empty and no numeric pre-release identifier has leading zeros; a SemanticVersion
 * filled by hand must keep to that too.
 */
#include "update/semantic_version.h"

#include <algorithm>

namespace corvana::update {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierCharacter(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for an empty text, so callers where that matters rule it out first.
bool allDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }

// A number without leading zeros that fits 64 bits.
std::optional<std::uint64_t> parseNumber(std::string_view s) {
    if (s.empty() || !allDigits(s) || (s.size() > 1 && s.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        const std::uint64_t digit = std::uint64_t(c - '0');
        // Tests before multiplying, since the product could already wrap. For 18446744073709551615
        // the value before the last digit equals the bound and passes; with a final 6 the bound is
        // one lower and the number is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Gives at least one part and keeps empty ones, so "a." becomes "a" and "", which the callers then
// refuse. The parts are views into `s` and must not outlive its text.
std::vector<std::string_view> splitDots(std::string_view s) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = s.find('.', start);
        // Without a further dot the length is huge and substr cuts it at the end of the text.
        parts.push_back(s.substr(start, dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

// Dot-separated identifiers, none empty; in a pre-release a numeric one has
// no leading zeros (build metadata allows them).
bool validIdentifiers(const std::vector<std::string_view>& identifiers, bool preRelease) {
    for (std::string_view id : identifiers) {
        if (id.empty() || !std::all_of(id.begin(), id.end(), isIdentifierCharacter)) return false;
        // "0" and "0A" pass, "01" does not.
        if (preRelease && id.size() > 1 && id.front() == '0' && allDigits(id)) return false;
    }
    return true;
}

std::strong_ordering compareIdentifiers(std::string_view a, std::string_view b) {
    const bool numericA = allDigits(a);
    const bool numericB = allDigits(b);
    if (numericA && numericB) {
        // Without leading zeros the longer number is the larger one, so any
        // size compares without overflowing.
        if (a.size() != b.size()) return a.size() <=> b.size();
        return a.compare(b) <=> 0;
    }
    // A numeric identifier is below any other, so 1 comes before 1a.
    if (numericA != numericB) return numericA ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> parseSemanticVersion(std::string_view text) {
    SemanticVersion version;
    // The plus is sought first because build metadata may hold a "-": in 1.0.0+a-b the dash starts
    // no pre-release.
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        const std::string_view build = text.substr(plus + 1);
        if (!validIdentifiers(splitDots(build), false)) return std::nullopt;
        version.build = std::string(build);
        text = text.substr(0, plus);
    }
    // Only the first dash separates; later ones belong to the identifiers, as in 1.0.0-alpha-beta.
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        const auto identifiers = splitDots(text.substr(dash + 1));
        if (!validIdentifiers(identifiers, true)) return std::nullopt;
        // Copies the views into strings, so the result does not depend on `text`.
        version.preRelease.assign(identifiers.begin(), identifiers.end());
        text = text.substr(0, dash);
    }
    const auto numbers = splitDots(text);
    if (numbers.size() != 3) return std::nullopt;
    const auto major = parseNumber(numbers[0]);
    const auto minor = parseNumber(numbers[1]);
    const auto patch = parseNumber(numbers[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::strong_ordering comparePrecedence(const SemanticVersion& a, const SemanticVersion& b) {
    if (auto c = a.major <=> b.major; c != 0) return c;
    if (auto c = a.minor <=> b.minor; c != 0) return c;
    if (auto c = a.patch <=> b.patch; c != 0) return c;
    if (a.preRelease.empty() || b.preRelease.empty()) {
        // A release is higher than any of its pre-releases.
        return b.preRelease.size() == a.preRelease.size() ? std::strong_ordering::equal
               : a.preRelease.empty()                     ? std::strong_ordering::greater
                                                          : std::strong_ordering::less;
    }
    // The first difference decides; when all shared identifiers are equal, the list lengths do, so
    // alpha is below alpha.1.
    const std::size_t common = std::min(a.preRelease.size(), b.preRelease.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (auto c = compareIdentifiers(a.preRelease[i], b.preRelease[i]); c != 0) return c;
    }
    return a.preRelease.size() <=> b.preRelease.size();
}

bool isNewer(const SemanticVersion& candidate, const SemanticVersion& current) {
    return comparePrecedence(candidate, current) > 0;
}

}  // namespace corvana::update
