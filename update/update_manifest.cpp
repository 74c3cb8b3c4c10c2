/*
 * Turns the status and body of the update endpoint's answer into an update, no update or an error.
 * updateFromResponse settles the status first, then has readUpdateManifest check the whole
 * document, findDownload choose the entry for the platform, and only then compares the versions. A
 * broken manifest, or one without this platform, is therefore an error even when it publishes
 * nothing newer. Faults of the manifest go through refuseManifest and share its heading; a bad
 * status or running version is thrown without it. Nothing is kept between calls.
 */
#include "update/update_manifest.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "update/semantic_version.h"
#include "update/update_error.h"

namespace corvana::update {
namespace {

using nlohmann::json;

constexpr std::string_view BAD_STATUS_MESSAGE = "update endpoint did not respond with a successful status code";
constexpr std::string_view BAD_MANIFEST_HEADING = "failed to deserialize update response: ";

// Never returns, which lets the readers below use a value right after a check and lets
// findDownload end without a return.
[[noreturn]] void refuseManifest(const std::string& reason) {
    throw UpdateError(std::string(BAD_MANIFEST_HEADING) + reason);
}

// Empty input is not digits, so a text that passes can go to number().
bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Expects input that has passed isDigits and does not watch for overflow. Its callers give it two
// or four digits, so the result is at most 9999.
int number(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM), with the fields in range.
bool isRfc3339DateTime(std::string_view s) {
    // The date and time take 19 characters and the shortest zone one more, hence 20. The length is
    // tested first, which keeps the fixed positions below within the text.
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' ||
        s[16] != ':') {
        return false;
    }
    const std::string_view fields[] = {s.substr(0, 4), s.substr(5, 2), s.substr(8, 2),
                                       s.substr(11, 2), s.substr(14, 2), s.substr(17, 2)};
    for (std::string_view f : fields) {
        if (!isDigits(f)) return false;
    }
    const int year = number(fields[0]), month = number(fields[1]), day = number(fields[2]);
    // 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int monthDays[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it is used as an index into `monthDays`. For 2026-02-30 the limit
    // is 28, so the date is refused. Second 60 is accepted as a leap second, at any time of day.
    if (month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || number(fields[3]) > 23 ||
        number(fields[4]) > 59 || number(fields[5]) > 60) {
        return false;
    }
    std::string_view rest = s.substr(19);
    if (rest.starts_with('.')) {
        // Starts at 1 to step over the dot, so a count still at 1 means a dot without digits. For
        // ".123+08:00" the count ends at 4 and "+08:00" remains.
        std::size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits == 1) return false;
        rest = rest.substr(digits);
    }
    if (rest == "Z" || rest == "z") return true;
    // The order matters: length and digits are settled before number() reads the hours and minutes
    // of the offset.
    return rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':' && isDigits(rest.substr(1, 2)) &&
           isDigits(rest.substr(4, 2)) && number(rest.substr(1, 2)) <= 23 && number(rest.substr(4, 2)) <= 59;
}

// `place` opens the message and says where the member was sought, such as "platforms.linux-x86_64:
// ", or is empty at the top level. Unlike in optionalText, a null is refused.
std::string text(const json& object, const char* name, const std::string& place) {
    const auto it = object.find(name);
    if (it == object.end()) refuseManifest(place + "missing field `" + name + "`");
    if (!it->is_string()) refuseManifest(place + "`" + name + "` is not a text");
    return it->get<std::string>();
}

// An absent or null member is empty.
std::string optionalText(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) refuseManifest(std::string("`") + name + "` is not a text");
    return it->get<std::string>();
}

UpdateDownload readDownload(const json& object, const std::string& place) {
    // Braces evaluate from left to right, so when both members are missing the `url` is the one
    // reported.
    UpdateDownload download{text(object, "url", place), text(object, "signature", place)};
    const std::string_view url = download.url;
    const bool web = (url.starts_with("https://") && url.size() > 8) || (url.starts_with("http://") && url.size() > 7);
    if (!web) refuseManifest(place + "`url` is not an http or https address: " + download.url);
    return download;
}

}  // namespace

// Always gives two keys, the more specific first; findDownload relies on both the order and the
// count.
std::vector<std::string> platformKeys(const PlatformTarget& platform) {
    const std::string base = std::string(platform.os) + "-" + std::string(platform.architecture);
    return {base + "-" + std::string(platform.installer), base};
}

UpdateManifest readUpdateManifest(std::string_view body) {
    json document;
    try {
        document = json::parse(body);
    } catch (const json::exception& e) {
        refuseManifest(e.what());
    }
    if (!document.is_object()) refuseManifest("the manifest is not a JSON object");
    UpdateManifest manifest;
    manifest.version = text(document, "version", "");
    // Checked here so that updateFromResponse can dereference the parsed version without testing
    // it again.
    if (!parseSemanticVersion(manifest.version)) {
        refuseManifest("`version` is not a semantic version: " + manifest.version);
    }
    manifest.notes = optionalText(document, "notes");
    manifest.pubDate = optionalText(document, "pub_date");
    if (!manifest.pubDate.empty() && !isRfc3339DateTime(manifest.pubDate)) {
        refuseManifest("`pub_date` is not an RFC 3339 date and time: " + manifest.pubDate);
    }
    // An absent `platforms` is accepted, but a null one is not an object and is refused. Every
    // entry is read, so one bad entry for another platform refuses the manifest for all.
    if (const auto platforms = document.find("platforms"); platforms != document.end()) {
        if (!platforms->is_object()) refuseManifest("`platforms` is not an object");
        for (const auto& [key, entry] : platforms->items()) {
            const std::string place = "platforms." + key + ": ";
            if (!entry.is_object()) refuseManifest(place + "not an object");
            manifest.platforms.emplace(key, readDownload(entry, place));
        }
    }
    // Either member alone is enough to demand both, so a lone `url` is reported as a missing
    // `signature` instead of being ignored.
    if (document.contains("url") || document.contains("signature")) {
        manifest.topLevel = readDownload(document, "");
    }
    return manifest;
}

namespace {

struct FoundDownload {
    // Refers into the manifest that was searched, which has to outlive this struct.
    const UpdateDownload& download;
    std::string key;  // the platform key it was found under; the first key sought for the top level
};

FoundDownload findDownload(const UpdateManifest& manifest, const PlatformTarget& platform) {
    const std::vector<std::string> keys = platformKeys(platform);
    for (const std::string& key : keys) {
        if (const auto it = manifest.platforms.find(key); it != manifest.platforms.end()) return {it->second, key};
    }
    // Reached only when neither key is in `platforms`; a platform's own entry wins over the top
    // level.
    if (manifest.topLevel) return {*manifest.topLevel, keys[0]};
    refuseManifest("the manifest has no download for " + keys[0] + " or " + keys[1] +
                   " in `platforms` and no top-level `url` and `signature`");
}

}  // namespace

// The reference points into `manifest`, so it must not be used after that object is gone.
const UpdateDownload& downloadFor(const UpdateManifest& manifest, const PlatformTarget& platform) {
    return findDownload(manifest, platform).download;
}

std::optional<AvailableUpdate> updateFromResponse(int status, std::string_view body, std::string_view currentVersion,
                                                  const PlatformTarget& platform) {
    // Comes before anything is parsed, as a 204 has no body to read.
    if (status == NO_UPDATE_STATUS) return std::nullopt;
    if (status < 200 || status > 299) throw UpdateError(std::string(BAD_STATUS_MESSAGE));
    const auto current = parseSemanticVersion(currentVersion);
    if (!current) throw UpdateError("the running version is not a semantic version: " + std::string(currentVersion));
    UpdateManifest manifest = readUpdateManifest(body);
    // Sought before the versions are compared, so a missing platform is reported even for an old
    // version.
    const FoundDownload found = findDownload(manifest, platform);
    if (!isNewer(*parseSemanticVersion(manifest.version), *current)) return std::nullopt;
    // Copies the download out of the local manifest before that is destroyed, and keeps the body
    // exactly as received.
    return AvailableUpdate{manifest.version, std::string(currentVersion), manifest.pubDate, manifest.notes,
                           found.download, std::string(body), found.key};
}

}  // namespace corvana::update
