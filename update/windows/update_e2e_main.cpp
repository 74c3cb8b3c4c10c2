// update_windows_e2e: the update facility of the Windows program without its
// window, for the end-to-end tests under wine (e2e/windows_update.test.mjs):
//   update_windows_e2e ENDPOINT PUBLIC_KEY VERSION [ARGUMENT...]
// checks ENDPOINT as VERSION, downloads and checks the update found, starts
// its installer with the ARGUMENTs and ends. Prints "pid N" first, then each
// download event ("started N" or "started -", "progress N", "finished") and
// "installer started". Status 0 once the installer is started or when there
// is no update ("no update"), 1 when the update is refused ("refused: why").
// CORVANA_TEST_TEMP, when set, is where the download and the installer go;
// CORVANA_TEST_STALL_SECONDS and CORVANA_TEST_LARGEST_DOWNLOAD, when set,
// replace the stall limit (10 s here) and the largest download.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "update/update_error.h"
#include "update/update_service.h"

using namespace corvana::update;

namespace {

// The arguments as the user gave them, in UTF-8: main's own are in the
// system's code page, which cannot hold every character.
std::vector<std::string> utf8Arguments() {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, words[i], -1, nullptr, 0, nullptr, nullptr);
        std::string word(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, words[i], -1, word.data(), size, nullptr, nullptr);
        word.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
        out.push_back(std::move(word));
    }
    LocalFree(words);
    return out;
}

}  // namespace

int main() {
    const std::vector<std::string> argv = utf8Arguments();
    const std::size_t argc = argv.size();
    if (argc < 4) {
        std::fprintf(stderr, "usage: update_windows_e2e ENDPOINT PUBLIC_KEY VERSION [ARGUMENT...]\n");
        return 2;
    }
    std::printf("pid %lu\n", GetCurrentProcessId());
    std::fflush(stdout);
    try {
        UpdateSettings settings;
        settings.endpoint = argv[1];
        settings.publicKey = argv[2];
        settings.currentVersion = argv[3];
        settings.arguments.assign(argv.begin() + 4, argv.end());
        settings.stallLimit = std::chrono::seconds(10);
        if (const char* temp = std::getenv("CORVANA_TEST_TEMP")) settings.tempParent = temp;
        if (const char* stall = std::getenv("CORVANA_TEST_STALL_SECONDS")) {
            settings.stallLimit = std::chrono::seconds(std::atoll(stall));
        }
        if (const char* largest = std::getenv("CORVANA_TEST_LARGEST_DOWNLOAD")) {
            settings.largestDownload = std::strtoull(largest, nullptr, 10);
        }
        UpdateService service(std::move(settings));
        service.removeStaleVersions();
        if (!service.check(std::chrono::seconds(10))) {
            std::printf("no update\n");
            return 0;
        }
        service.downloadAndInstall([](const DownloadEvent& event) {
            switch (event.kind) {
                case DownloadEvent::Kind::started:
                    if (event.length) std::printf("started %lld\n", *event.length);
                    else std::printf("started -\n");
                    break;
                case DownloadEvent::Kind::progress: std::printf("progress %lld\n", *event.length); break;
                case DownloadEvent::Kind::finished: std::printf("finished\n"); break;
            }
        });
        std::printf("installer started\n");
        return 0;
    } catch (const UpdateError& e) {
        std::printf("refused: %s\n", e.what());
        return 1;
    }
}
