#pragma once
// The media type a file of the page is served with, chosen by its extension.
#include <string_view>

namespace corvana::host {

// "text/html; charset=utf-8" for "/index.html", "application/wasm" for
// "/assets/corvana_core-<hash>.wasm", ...; text types carry their charset.
// An unknown extension gives "application/octet-stream".
std::string_view mediaTypeOf(std::string_view path);

}  // namespace corvana::host
