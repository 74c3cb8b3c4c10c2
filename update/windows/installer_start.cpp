#include "update/windows/installer_start.h"

#include <windows.h>

#include <array>
#include <optional>
#include <vector>

#include "update/archive_install.h"
#include "update/release_file.h"
#include "update/update_error.h"
#include "update/windows/zip_release.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

enum class Kind { exe, msi, zip };

// The kind from the file's first bytes, never from a name the server chose:
// "MZ" (a program), the compound-file mark of an MSI package, "PK\3\4" (zip).
Kind kindOf(int release) {
    std::array<char, 8> head{};
    const std::string_view bytes(head.data(), readReleaseAt(release, head.data(), head.size(), 0));
    if (bytes.starts_with("MZ")) return Kind::exe;
    if (bytes == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return Kind::msi;
    if (bytes.starts_with("PK\x03\x04")) return Kind::zip;
    throw UpdateError("the download is neither an installer nor a zip archive holding one");
}

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

struct Handle {
    HANDLE value = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (value != INVALID_HANDLE_VALUE && value != nullptr) CloseHandle(value);
    }
};

[[noreturn]] void fail(const std::string& what) {
    throw UpdateError(what + " (error " + std::to_string(GetLastError()) + ")");
}

// Copies `size` bytes of the release from `offset` into the new file `target`
// (or, for a zip entry, inflates them: zip_release.h).
void writeInstaller(int release, const fs::path& target, const std::optional<ZipInstaller>& entry) {
    Handle out;
    out.value = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out.value == INVALID_HANDLE_VALUE) fail("cannot make " + target.string());
    const auto write = [&](const char* data, std::size_t size) {
        for (std::size_t done = 0; done < size;) {
            DWORD n = 0;
            if (!WriteFile(out.value, data + done, static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 20)), &n,
                           nullptr)) {
                fail("cannot write " + target.string());
            }
            done += n;
        }
    };
    if (entry) {
        extractZipEntry(release, *entry, write);
    } else {
        std::vector<char> chunk(256 * 1024);
        for (std::uint64_t offset = 0;;) {
            const std::size_t n = readReleaseAt(release, chunk.data(), chunk.size(), offset);
            write(chunk.data(), n);
            offset += n;
            if (n < chunk.size()) break;
        }
    }
    if (!FlushFileBuffers(out.value)) fail("cannot flush " + target.string());
}

}  // namespace

std::wstring quoteArgument(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring installerCommandLine(const fs::path& installer, unsigned long processId,
                                  const std::vector<std::string>& arguments) {
    std::wstring passedOn;
    for (const std::string& argument : arguments) passedOn += L" " + quoteArgument(wide(argument));
    const std::wstring id = std::to_wstring(processId);
    if (installer.extension() == L".msi") {
        // Windows Installer's own switches: /i installs the package, /passive
        // shows only a progress bar; the package's properties say the rest.
        return L"msiexec.exe /i " + quoteArgument(installer.wstring()) + L" /passive UPDATE=1 PID=" + id + L" ARGS=" +
               quoteArgument(passedOn.empty() ? L"" : passedOn.substr(1));
    }
    // The installer's switches (installer/corvana.nsi): after "--", the
    // program's arguments exactly as the new version is to get them.
    return quoteArgument(installer.wstring()) + L" /PASSIVE /UPDATE /PID=" + id + L" --" + passedOn;
}

void startInstaller(int release, const fs::path& tempParent, const std::vector<std::string>& arguments,
                    std::uint64_t largestBytes) {
    const Kind kind = kindOf(release);
    std::optional<ZipInstaller> entry;
    if (kind == Kind::zip) entry = findZipInstaller(release, largestBytes);
    const bool msi = kind == Kind::msi || (entry && entry->msi);
    const fs::path folder = makePrivateTempFolder(tempParent);
    const fs::path installer = folder / (msi ? INSTALLER_MSI_NAME : INSTALLER_EXE_NAME);
    try {
        writeInstaller(release, installer, entry);
        // Held open, shared for reading only, until it runs: nothing changes it in between.
        Handle held;
        held.value = CreateFileW(installer.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held.value == INVALID_HANDLE_VALUE) fail("cannot open " + installer.string());
        std::wstring commandLine = installerCommandLine(installer, GetCurrentProcessId(), arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // The installer outlives this program: it has no console of ours to
        // be closed with, and leaves a job that would end with us when the job allows it.
        const DWORD detached = DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP;
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, detached | CREATE_BREAKAWAY_FROM_JOB,
                            nullptr, folder.c_str(), &startup, &process) &&
            !CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, detached, nullptr, folder.c_str(),
                            &startup, &process)) {
            fail("cannot start the installer");
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
    }
}

}  // namespace corvana::update
