#include "update/release_comment.h"

#include <algorithm>
#include <optional>

#include "update/semantic_version.h"
#include "update/update_error.h"

namespace corvana::update {
namespace {

// The fixed parts between the file name, the version and the platform.
constexpr std::string_view PROGRAM_PART = ": corvana-desktop ";
constexpr std::string_view PLATFORM_PART = " for ";

std::string releaseComment(const ReleaseIdentity& release) {
    return release.file + std::string(PROGRAM_PART) + release.version + std::string(PLATFORM_PART) + release.platform;
}

// Printable ASCII without white space (and, for a file name, without "/").
bool isWord(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// The release a comment names. The parts hold no white space and the fixed
// parts between them do, so a comment reads only one way; anything before,
// between or after them makes it no release comment.
std::optional<ReleaseIdentity> readReleaseComment(std::string_view comment) {
    const std::size_t program = comment.find(PROGRAM_PART);
    if (program == std::string_view::npos) return std::nullopt;
    const std::string_view rest = comment.substr(program + PROGRAM_PART.size());
    const std::size_t platform = rest.find(PLATFORM_PART);
    if (platform == std::string_view::npos) return std::nullopt;
    ReleaseIdentity named{std::string(comment.substr(0, program)), std::string(rest.substr(0, platform)),
                          std::string(rest.substr(platform + PLATFORM_PART.size()))};
    if (!isWord(named.file) || named.file.find('/') != std::string::npos || !isWord(named.platform) ||
        !parseSemanticVersion(named.version)) {
        return std::nullopt;
    }
    return named;
}

}  // namespace

std::string releaseFileName(std::string_view url) {
    const std::size_t scheme = url.find("://");
    std::string_view path = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    const std::size_t authorityEnd = path.find_first_of("/?#");
    if (authorityEnd == std::string_view::npos || path[authorityEnd] != '/') return {};
    path = path.substr(authorityEnd);
    path = path.substr(0, path.find_first_of("?#"));
    return std::string(path.substr(path.rfind('/') + 1));
}

void requireReleaseComment(std::string_view trustedComment, const ReleaseIdentity& expected) {
    const auto named = readReleaseComment(trustedComment);
    if (!named) {
        throw UpdateError("the update's signature names no release: its trusted comment is \"" +
                          std::string(trustedComment) + "\" where \"" + releaseComment(expected) + "\" is expected");
    }
    std::string differences;
    const auto compare = [&](std::string_view part, const std::string& signedValue, const std::string& announced) {
        if (signedValue == announced) return;
        if (!differences.empty()) differences += "; ";
        differences += std::string(part) + " " + signedValue + ", not " + (announced.empty() ? "(none)" : announced);
    };
    compare("version", named->version, expected.version);
    compare("platform", named->platform, expected.platform);
    compare("file", named->file, expected.file);
    if (!differences.empty()) {
        throw UpdateError("the update's signature is for another release than the manifest announces: " + differences);
    }
}

}  // namespace corvana::update
