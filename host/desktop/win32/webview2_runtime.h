#pragma once
// Finding the WebView2 runtime without its loader library, as the runtime's
// documentation and the public descriptions of its loader say:
//   1. a fixed-version runtime the program is given: the folder named by
//      WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, else WebView2Runtime\ beside the
//      program;
//   2. the installed runtime: the EdgeUpdate ClientState key of the runtime's
//      product (value EBWebView, its version folder), per machine (32- and
//      64-bit views of the registry) and per user;
//   3. the same product's Clients key (value pv, its version) under the
//      runtime's install folders, per machine and per user.
// The first candidate whose client DLL exists is the runtime: the folder's
// EBWebView\x64\EmbeddedBrowserWebView.dll.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/desktop/window.h"

namespace corvana::host {

// No runtime was found: the user is told to install it.
struct WebView2RuntimeMissing : WindowUnavailable {
    using WindowUnavailable::WindowUnavailable;
};

struct WebView2Runtime {
    std::filesystem::path clientDll;
    int runtimeType = 0;  // webview2::RUNTIME_TYPE_*
    std::string foundBy;  // where it was found, for the log
};

// The runtime for the program in `programFolder`, or nothing; `looked`
// gets each place tried, for the log.
std::optional<WebView2Runtime> findWebView2Runtime(const std::filesystem::path& programFolder,
                                                   std::vector<std::string>& looked);

}  // namespace corvana::host
