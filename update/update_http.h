#pragma once
// The update facility on the wire, with libcurl: the check (one GET of the
// update endpoint) and the download of a release into a private temporary
// folder. Both block; the host runs them on a background thread.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/download_events.h"
#include "update/update_manifest.h"

namespace corvana::update {

// The largest answer of the update endpoint that is read.
inline constexpr std::size_t LARGEST_MANIFEST_BYTES = 1024 * 1024;

// "corvana-desktop-updater/<version>": the facility names itself to the server.
std::string updaterUserAgent(std::string_view currentVersion);

// One GET of `endpoint` asking for JSON, bounded by `timeout` as a whole, and
// the check's decision on its answer (updateFromResponse). Only http and
// https, redirects included. Throws UpdateError when the server cannot be
// reached, the time runs out, the answer is larger than
// LARGEST_MANIFEST_BYTES, or updateFromResponse refuses it.
std::optional<AvailableUpdate> checkForUpdate(const std::string& endpoint, std::string_view currentVersion,
                                              std::chrono::milliseconds timeout,
                                              const PlatformTarget& platform = buildPlatform());

// A downloaded release: the private folder made for it and the file in it.
struct DownloadedRelease {
    std::filesystem::path folder;
    std::filesystem::path file;
};

// The file name a download gets inside its folder (never taken from the URL).
inline constexpr std::string_view DOWNLOADED_FILE_NAME = "release.download";

// GET of `url` asking for application/octet-stream, the body streamed into
// DOWNLOADED_FILE_NAME in a fresh private folder (makePrivateTempFolder under
// `tempParent`), reporting Started, one Progress per chunk and Finished to
// `events`. There is no limit on the whole time; a transfer that receives no
// byte for `stallLimit` fails. Throws UpdateError for a status outside 2xx, a
// stall, a network or file failure; the folder is then removed.
DownloadedRelease downloadRelease(const std::string& url, std::string_view currentVersion, const DownloadEvents& events,
                                  std::chrono::seconds stallLimit, const std::filesystem::path& tempParent = {});

}  // namespace corvana::update
