#pragma once
// UTF-8 (the program's own text) to and from UTF-16 (Windows' and the
// runtime's), and the runtime's CoTaskMem strings taken over.
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <string>
#include <string_view>

namespace corvana::host {

inline std::wstring wideText(std::string_view text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

inline std::string utf8Text(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

// A string the runtime allocated with CoTaskMemAlloc, as UTF-8, freed.
inline std::string takeRuntimeText(LPWSTR text) {
    if (!text) return {};
    std::string utf8 = utf8Text(text);
    CoTaskMemFree(text);
    return utf8;
}

}  // namespace corvana::host
