/*
 * Builds candidate folders for the WebView2 runtime one after another and settles on the first
 * that holds the client DLL. The helpers turn an environment variable, a registry value or a known
 * folder into a value or an empty result, so a missing source merely drops its candidate. One
 * lambda tests the candidates and writes both the result and the log of places, which makes the
 * order of its calls the order of preference.
 */
#include "host/desktop/win32/webview2_runtime.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstdlib>
#include <system_error>

#include "host/desktop/win32/webview2_interfaces.h"
#include "host/desktop/win32/wide_text.h"

namespace corvana::host {

namespace {

// The runtime's product in EdgeUpdate (the stable channel, the one Windows 10 and 11 carry).
constexpr wchar_t RUNTIME_PRODUCT[] = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t CLIENT_DLL[] = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// The first call returns the size with the terminator, the second the length without it: five
// characters give 6, then 5. A variable set to nothing gives 1, then 0, and counts as absent.
std::optional<std::wstring> environmentValue(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value.empty() ? std::nullopt : std::optional(value);
}

std::optional<std::wstring> registryText(HKEY root, const std::wstring& key, const wchar_t* name, REGSAM view) {
    DWORD size = 0;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ | view, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size is in bytes and includes the terminator: a three-letter value takes 8 bytes, so 4
    // wide characters, and wcsnlen below cuts it back to 3.
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ | view, nullptr, value.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value.empty() ? std::nullopt : std::optional(value);
}

std::filesystem::path knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::filesystem::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
    // The buffer must be freed whether or not the call succeeded; CoTaskMemFree accepts null.
    CoTaskMemFree(path);
    return folder;
}

}  // namespace

std::optional<WebView2Runtime> findWebView2Runtime(const std::filesystem::path& programFolder,
                                                   std::vector<std::string>& looked) {
    std::optional<WebView2Runtime> found;
    const auto tryFolder = [&](const std::filesystem::path& folder, int type, const std::string& by) {
        // After a hit the later calls do nothing, so `looked` ends with the candidate that won.
        if (found || folder.empty()) return;
        const std::filesystem::path dll = folder / CLIENT_DLL;
        std::error_code error;
        looked.push_back(by + ": " + utf8Text(dll.wstring()));
        if (std::filesystem::is_regular_file(dll, error)) found = WebView2Runtime{dll, type, by};
    };
    using webview2::RUNTIME_TYPE_FIXED_VERSION;
    using webview2::RUNTIME_TYPE_INSTALLED;

    // A folder named here but lacking the DLL does not end the search; it is logged and the next
    // candidate is tried.
    if (const auto fixed = environmentValue(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER")) {
        tryFolder(*fixed, RUNTIME_TYPE_FIXED_VERSION, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
    }
    tryFolder(programFolder / L"WebView2Runtime", RUNTIME_TYPE_FIXED_VERSION, "the folder beside the program");

    const std::wstring clientState = std::wstring(L"Software\\Microsoft\\EdgeUpdate\\ClientState\\") + RUNTIME_PRODUCT;
    const std::wstring clients = std::wstring(L"Software\\Microsoft\\EdgeUpdate\\Clients\\") + RUNTIME_PRODUCT;
    const struct {
        HKEY root;
        REGSAM view;
        const char* name;
    } keys[] = {
        {HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY, "per machine"},
        {HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6464KEY, "per machine (64-bit view)"},
        {HKEY_CURRENT_USER, 0, "per user"},
    };
    // Every install state is tried before any version under Clients, hence two loops over the same
    // keys.
    for (const auto& key : keys) {
        if (const auto folder = registryText(key.root, clientState, L"EBWebView", key.view)) {
            tryFolder(*folder, RUNTIME_TYPE_INSTALLED, std::string("the runtime's install state, ") + key.name);
        }
    }
    for (const auto& key : keys) {
        const auto version = registryText(key.root, clients, L"pv", key.view);
        if (!version || *version == L"0.0.0.0") continue;  // 0.0.0.0: uninstalled
        // Both registry views of a per-machine install lead to the same Program Files (x86)
        // folder; only the per-user key leads to the user's own.
        const std::filesystem::path root = key.root == HKEY_CURRENT_USER ? knownFolder(FOLDERID_LocalAppData)
                                                                         : knownFolder(FOLDERID_ProgramFilesX86);
        if (root.empty()) continue;
        tryFolder(root / L"Microsoft\\EdgeWebView\\Application" / *version, RUNTIME_TYPE_INSTALLED,
                  std::string("the runtime's version ") + utf8Text(*version) + ", " + key.name);
    }
    return found;
}

}  // namespace corvana::host
