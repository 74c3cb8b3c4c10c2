#pragma once
// The update manifest published at the update endpoint, and the decision the
// check makes from the endpoint's answer: an update, no update, or an error.
//
//   {"version": "1.2.0", "notes": "…", "pub_date": "2026-01-05T08:00:00Z",
//    "platforms": {"linux-x86_64-tar": {"url": "…", "signature": "…"}}}
//
// or, for a single platform, `url` and `signature` at the top level.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvana::update {

// What a build installs: its operating system, architecture and installer
// kind, which name its entry in a manifest.
struct PlatformTarget {
    std::string_view os;
    std::string_view architecture;
    std::string_view installer;
};
// The Linux build installs a signed archive of the program's whole folder.
inline constexpr PlatformTarget LINUX_X86_64{"linux", "x86_64", "tar"};
inline constexpr PlatformTarget WINDOWS_X86_64{"windows", "x86_64", "nsis"};

// The target of this build (its installer's backend says which: release_installer.h).
const PlatformTarget& buildPlatform();

// The keys sought in `platforms`, in order: "os-architecture-installer", then
// "os-architecture".
std::vector<std::string> platformKeys(const PlatformTarget& platform);

// Where an installer is downloaded from, and the base64 of its whole minisign
// signature file.
struct UpdateDownload {
    std::string url;
    std::string signature;
};

struct UpdateManifest {
    std::string version;  // a semantic version, as published
    std::string notes;    // empty when absent
    std::string pubDate;  // RFC 3339, empty when absent
    std::map<std::string, UpdateDownload, std::less<>> platforms;
    std::optional<UpdateDownload> topLevel;  // `url` and `signature` at the top level
};

// The manifest in `body`. Throws UpdateError with "failed to deserialize
// update response: " and the reason when it is not one: not JSON, not an
// object, `version` missing or not a semantic version, `notes` or `pub_date`
// of another form, a download without a text `signature` or an http(s) `url`.
UpdateManifest readUpdateManifest(std::string_view body);

// The manifest's download for `platform`: the first of its keys found in
// `platforms`, else the top-level one. Throws UpdateError (the same heading as
// above) when there is neither.
const UpdateDownload& downloadFor(const UpdateManifest& manifest, const PlatformTarget& platform);

// A newer version found by a check.
struct AvailableUpdate {
    std::string version;         // the published version
    std::string currentVersion;  // the running version
    std::string date;            // the manifest's pub_date
    std::string notes;           // the release notes
    UpdateDownload download;     // this platform's installer
    std::string manifest;        // the manifest as received
    // The key of `platforms` the download was found under (for a top-level
    // download, the first key sought): the platform its signature must name.
    std::string platformKey;
};

// The status of an answer that means "no update".
inline constexpr int NO_UPDATE_STATUS = 204;

// The check's decision from the endpoint's status and body: no update for 204
// or for a manifest whose version is the same as or lower than
// `currentVersion` in semantic-version precedence, the update when it is
// strictly higher. Throws UpdateError for any other status outside 2xx
// ("update endpoint did not respond with a successful status code"), for a
// body that is not a manifest, and for a manifest without this platform's
// download.
std::optional<AvailableUpdate> updateFromResponse(int status, std::string_view body, std::string_view currentVersion,
                                                  const PlatformTarget& platform = buildPlatform());

}  // namespace corvana::update
