// stand_in_program: what the installer tests install in the program's place
// (e2e/windows_installer.test.mjs). Started, it prints "pid N", appends one
// line to the file CORVANA_TEST_RECORD, "<version> <its whole command
// line>", where <version> is the text of version.txt beside it, and stays up
// for CORVANA_TEST_RUN_MS milliseconds (0 when unset).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
    return out;
}

}  // namespace

int main() {
    std::printf("pid %lu\n", GetCurrentProcessId());
    std::fflush(stdout);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::ifstream versionFile(std::filesystem::path(self).parent_path() / "version.txt");
    std::string version{std::istreambuf_iterator<char>(versionFile), std::istreambuf_iterator<char>()};
    if (const char* record = std::getenv("CORVANA_TEST_RECORD")) {
        std::ofstream(record, std::ios::app | std::ios::binary) << version << " " << utf8(GetCommandLineW()) << "\n";
    }
    if (const char* ms = std::getenv("CORVANA_TEST_RUN_MS")) Sleep(static_cast<DWORD>(std::atol(ms)));
    return 0;
}
