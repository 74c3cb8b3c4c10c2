#pragma once
// The desktop program's releases published beside the page when `serve` is
// given a folder of them: GET and HEAD /desktop/<path> answer the file
// <folder>/<path> (the update manifest latest.json, the installers under
// releases/), opened on each request, so that a release written into the
// folder is served at once, and sent in pieces as the client takes them.
//
// A single range (Range: bytes=a-b, bytes=a- or bytes=-n) gets 206 with that
// part, so that an interrupted download resumes; a range past the end 416;
// several ranges or an unreadable header the whole file. A resumed download
// that names the file's Last-Modified in If-Range gets the whole file instead
// when the file has changed since.
//
// A path never leads out of the folder: empty, "." and ".." segments,
// segments that decode to a slash, a backslash or a NUL, names reached
// through a symbolic link that ends outside the folder, and folders
// themselves all answer 404; a malformed percent escape answers 400.
#include <optional>
#include <string>

#include "host/server/page_server.h"

namespace corvana::host {

// Answers /desktop/... on `server` from `folder`, or, without one, with 404
// (never with the page). Throws UserError when `folder` is not an existing
// folder. Call before the server runs.
void routeReleaseFolder(PageServer& server, const std::optional<std::string>& folder);

}  // namespace corvana::host
