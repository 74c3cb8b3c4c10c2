// recording_installer: an installer that installs nothing, for the update's
// end-to-end tests under wine. It waits (up to 10 s) for the process named by
// its /PID= switch to end, then writes into the file CORVANA_TEST_RECORD, in
// UTF-8, one line "waited" or "still running" and its whole command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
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
    const std::wstring line = GetCommandLineW();
    bool waited = false;
    const std::size_t pid = line.find(L"/PID=");
    if (pid != std::wstring::npos) {
        const DWORD id = std::wcstoul(line.c_str() + pid + 5, nullptr, 10);
        const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
        waited = process == nullptr || WaitForSingleObject(process, 10'000) == WAIT_OBJECT_0;
        if (process) CloseHandle(process);
    }
    const char* record = std::getenv("CORVANA_TEST_RECORD");
    if (!record) return 2;
    FILE* out = std::fopen(record, "wb");
    if (!out) return 3;
    std::fprintf(out, "%s\n%s\n", waited ? "waited" : "still running", utf8(line.c_str()).c_str());
    std::fclose(out);
    return 0;
}
