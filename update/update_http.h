#pragma once
// The update facility on the wire, with libcurl: the check (one GET of the
// update endpoint) and the download of a release into a private temporary
// folder. Both block; the host runs them on a background thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update/download_events.h"
#include "update/download_folder.h"
#include "update/update_manifest.h"

namespace corvana::update {

// The largest answer of the update endpoint that is read.
inline constexpr std::size_t LARGEST_MANIFEST_BYTES = 1024 * 1024;

// One GET of `endpoint` asking for JSON, as "corvana-desktop-updater/<current
// version>", bounded by `timeout` as a whole, and
// the check's decision on its answer (updateFromResponse). Only http and
// https, redirects included. Throws UpdateError when the server cannot be
// reached, the time runs out, the answer is larger than
// LARGEST_MANIFEST_BYTES, or updateFromResponse refuses it.
std::optional<AvailableUpdate> checkForUpdate(const std::string& endpoint, std::string_view currentVersion,
                                              std::chrono::milliseconds timeout,
                                              const PlatformTarget& platform = buildPlatform());

// The largest release that is downloaded, in bytes: the build setting
// CORVANA_UPDATE_MAX_DOWNLOAD_BYTES.
extern const std::uint64_t LARGEST_DOWNLOAD_BYTES;

// GET of `url` asking for application/octet-stream, the body streamed into
// the file of a fresh DownloadFolder under `tempParent`, reporting Started,
// one Progress per chunk and Finished to `events`. A release larger than
// `largestBytes` is refused: at once when the server's Content-Length says so,
// else as soon as the bytes received pass it. A release whose length the
// server gives is refused before its first byte is written when the free
// space of the folder's disk cannot hold it (downloadRoomNeeded). There is no
// limit on the whole time, nor on how slowly bytes come; a transfer that
// receives no byte for `stallLimit` fails. Throws UpdateError for a status
// outside 2xx, a release too large, too little room, a stall, a network or
// file failure; the folder is then removed.
DownloadFolder downloadRelease(const std::string& url, std::string_view currentVersion, const DownloadEvents& events,
                               std::chrono::seconds stallLimit, std::uint64_t largestBytes,
                               const std::filesystem::path& tempParent = {});

}  // namespace corvana::update
