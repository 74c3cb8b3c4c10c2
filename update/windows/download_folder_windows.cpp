// Where a release is downloaded on Windows: a fresh folder under the user's
// own temporary folder (%TEMP%, which only that user may enter), holding the
// file open with no sharing but reading: while the program lives nobody can
// write, rename or remove the file, so the folder stays too. A program that
// cannot remove it (killed, a power cut) leaves it, and the next start removes
// it once its file can be removed.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <random>
#include <string>

#include "update/archive_install.h"
#include "update/download_folder.h"
#include "update/update_error.h"
#include "update/windows/installer_start.h"

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

std::string lastError() { return "error " + std::to_string(GetLastError()); }

// The names a folder of ours may hold: the download, and the installer written from it.
bool isOurs(const fs::path& name) {
    const std::wstring text = name.wstring();
    return text == fs::path(DOWNLOADED_FILE_NAME).wstring() || text == fs::path(INSTALLER_EXE_NAME).wstring() ||
           text == fs::path(INSTALLER_MSI_NAME).wstring();
}

}  // namespace

fs::path makePrivateTempFolder(const fs::path& parent) {
    const fs::path where = parent.empty() ? fs::temp_directory_path() : parent;
    std::random_device random;
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(PRIVATE_FOLDER_PREFIX);
        for (int i = 0; i < 6; ++i) name += LETTERS[random() % (sizeof LETTERS - 1)];
        const fs::path folder = where / name;
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            throw UpdateError("cannot make a folder in " + where.string() + ": " + lastError());
        }
    }
    throw UpdateError("cannot make a fresh folder in " + where.string());
}

DownloadFolder::DownloadFolder(const fs::path& parent) : folder_(makePrivateTempFolder(parent)) {
    const fs::path name = file();
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) file_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (file_ < 0) {
        const std::string reason = lastError();
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        throw UpdateError("cannot make " + name.string() + ": " + reason);
    }
}

DownloadFolder::~DownloadFolder() {
    // Closed first: Windows removes no file that is open.
    if (file_ >= 0) _close(file_);
    if (!kept_ && !folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

DownloadFolder::DownloadFolder(DownloadFolder&& other) noexcept
    : folder_(std::move(other.folder_)), lock_(other.lock_), file_(other.file_), kept_(other.kept_) {
    other.folder_.clear();
    other.lock_ = -1;
    other.file_ = -1;
}

std::size_t removeAbandonedDownloads(const fs::path& parent) {
    std::error_code error;
    const fs::path where = parent.empty() ? fs::temp_directory_path(error) : parent;
    if (error) return 0;
    std::size_t removed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(where, error)) {
        if (!entry.path().filename().string().starts_with(PRIVATE_FOLDER_PREFIX)) continue;
        if (!entry.is_directory(error) || entry.is_symlink(error)) continue;
        // Only a folder of our own names; each removal fails while a program holds or runs the file.
        std::vector<fs::path> files;
        bool foreign = false;
        for (const fs::directory_entry& inside : fs::directory_iterator(entry.path(), error)) {
            if (!isOurs(inside.path().filename()) || !inside.is_regular_file(error)) foreign = true;
            files.push_back(inside.path());
        }
        if (error || foreign || files.empty()) continue;
        bool all = true;
        for (const fs::path& f : files) all = DeleteFileW(f.c_str()) && all;
        if (all && RemoveDirectoryW(entry.path().c_str())) ++removed;
    }
    return removed;
}

}  // namespace corvana::update
