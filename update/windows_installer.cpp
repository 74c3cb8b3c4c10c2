#include "update/windows_installer.h"

#ifdef _WIN32
#include <windows.h>
#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <memory>

#include "update/update_error.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

enum class Kind { exe, msi, zip };

// The kind from the file's first bytes, never from a name the server chose:
// "MZ" (a program), the compound-file mark of an MSI package, "PK\3\4" (zip).
Kind kindOf(const fs::path& file) {
    char head[8] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(head, sizeof head);
    const std::string_view bytes(head, static_cast<std::size_t>(in.gcount()));
    if (bytes.starts_with("MZ")) return Kind::exe;
    if (bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return Kind::msi;
    if (bytes.starts_with("PK\x03\x04")) return Kind::zip;
    throw UpdateError("the download is neither an installer nor a zip archive holding one");
}

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The first .exe or .msi entry of the zip archive, written into `folder`.
fs::path extractInstaller(const fs::path& zip, const fs::path& folder) {
    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    archive_read_support_format_zip(in.get());
    if (archive_read_open_filename_w(in.get(), zip.c_str(), 64 * 1024) != ARCHIVE_OK) {
        throw UpdateError(std::string("cannot open the zip archive: ") + archive_error_string(in.get()));
    }
    archive_entry* entry = nullptr;
    while (archive_read_next_header(in.get(), &entry) == ARCHIVE_OK) {
        if (archive_entry_filetype(entry) != AE_IFREG) continue;
        const fs::path name = fs::u8path(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry) : "");
        std::string extension = name.extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".exe" && extension != ".msi") continue;
        // Our own name in our own folder: nothing of the entry's path is used.
        const fs::path target = folder / ("installer" + extension);
        std::ofstream out(target, std::ios::binary);
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int r = archive_read_data_block(in.get(), &block, &size, &offset);
            if (r == ARCHIVE_EOF) break;
            if (r != ARCHIVE_OK) throw UpdateError(std::string("cannot read the zip archive: ") + archive_error_string(in.get()));
            out.seekp(offset);
            out.write(static_cast<const char*>(block), static_cast<std::streamsize>(size));
        }
        if (!out.good()) throw UpdateError("cannot write " + target.string());
        return target;
    }
    throw UpdateError("the zip archive holds no .exe or .msi installer");
}

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring quoted(const std::wstring& argument) {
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

}  // namespace

void startWindowsInstaller(const fs::path& downloaded, const fs::path& folder, const std::vector<std::string>& arguments) {
    const Kind kind = kindOf(downloaded);
    fs::path installer;
    if (kind == Kind::zip) {
        installer = extractInstaller(downloaded, folder);
    } else {
        installer = folder / (kind == Kind::exe ? "installer.exe" : "installer.msi");
        fs::rename(downloaded, installer);
    }
    std::wstring passedOn;
    for (const std::string& argument : arguments) passedOn += L" " + quoted(wide(argument));

    std::wstring commandLine;
    if (installer.extension() == L".msi") {
        // Windows Installer's own switches: /i installs the package, /passive
        // shows only a progress bar; the package's properties UPDATE=1 and
        // RESTART=1 mark the update and ask it to start the program again,
        // ARGS carries the program's arguments.
        commandLine = L"msiexec.exe /i " + quoted(installer.wstring()) + L" /passive UPDATE=1 RESTART=1 ARGS=" +
                      quoted(passedOn.empty() ? L"" : passedOn.substr(1));
    } else {
        // The installer's switches (the release's installer defines them):
        // /P passive mode (a progress window, no questions), /UPDATE this is
        // an update of an installed copy, /R start the program again when
        // done; the program's arguments follow and are handed to it.
        commandLine = quoted(installer.wstring()) + L" /P /UPDATE /R" + passedOn;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process)) {
        throw UpdateError("cannot start the installer (error " + std::to_string(GetLastError()) + ")");
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace corvana::update
#endif
