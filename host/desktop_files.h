#pragma once
// The desktop program's releases published beside the page when `serve` is
// given a folder of them: GET and HEAD /desktop/<path> answer the file
// <folder>/<path> (the update manifest latest.json, the installers under
// releases/), read from disk on each request, so that a release written into
// the folder is served at once.
//
// A path never leads out of the folder: empty, "." and ".." segments,
// segments that decode to a slash, a backslash or a NUL, names reached
// through a symbolic link that ends outside the folder, and folders
// themselves all answer 404; a malformed percent escape answers 400.
#include <optional>
#include <string>
#include <string_view>

#include "host/page_server.h"

namespace corvana::host {

inline constexpr std::string_view DESKTOP_PATH_PREFIX = "/desktop/";

// Answers /desktop/... on `server` from `folder`, or, without one, with 404
// (never with the page). Throws UserError when `folder` is not an existing
// folder. Call before the server runs.
void serveDesktopFiles(PageServer& server, const std::optional<std::string>& folder);

}  // namespace corvana::host
