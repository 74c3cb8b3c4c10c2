#pragma once
// Where a save of the page lands: the user's download folder under the name
// the page suggests, made safe, never over an existing file.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvana::host {

// The suggested name as a plain file name of the folder: only its last
// component (after '/' or '\'), control characters and characters that
// Windows refuses in names replaced by '_', at most 200 bytes (cut at a
// character's start, the extension kept), and "下载" for a name that is
// empty or only dots.
std::string safeDownloadName(std::string_view suggested);

// `folder` / the safe name, or with " (1)", " (2)", ... before the extension
// when that file exists: "日报.html", "日报 (1).html".
std::filesystem::path freeDownloadPath(const std::filesystem::path& folder, std::string_view suggested);

}  // namespace corvana::host
