#pragma once
// Where a release is downloaded: a fresh private folder in the system's
// temporary folder holding one file,
//   $TMPDIR/corvana-update-XXXXXX/release.download
// open from its making to the unpacking, so that the bytes the signature
// check read are the bytes that are unpacked, and nothing opens it again by
// its name. The program keeps the folder locked (flock on the folder) while
// it lives and removes it whatever the end. A program that cannot (killed, a
// power cut) leaves it unlocked, and the next start removes it.
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace corvana::update {

// The file's name inside its folder (never taken from the URL).
inline constexpr std::string_view DOWNLOADED_FILE_NAME = "release.download";

class DownloadFolder {
public:
    // Makes the folder (makePrivateTempFolder under `parent`), locks it and
    // makes the empty file in it, open for reading and writing. Throws
    // UpdateError when any of that fails, leaving nothing behind.
    explicit DownloadFolder(const std::filesystem::path& parent = {});
    // Closes the file and removes the folder with it, unless kept.
    ~DownloadFolder();
    DownloadFolder(DownloadFolder&& other) noexcept;
    DownloadFolder& operator=(DownloadFolder&&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const { return folder_ / DOWNLOADED_FILE_NAME; }
    // The file, open for reading and writing.
    int fd() const { return file_; }
    // Leaves the folder and its file in place when this ends (the Windows
    // installer runs from there).
    void keep() { kept_ = true; }

private:
    std::filesystem::path folder_;
    int lock_ = -1;  // the folder, open and locked
    int file_ = -1;
    bool kept_ = false;
};

// Removes the download folders under `parent` (the system's temporary folder
// when empty) whose program ended without removing them: folders named as
// makePrivateTempFolder names them, owned by this user, holding nothing but
// the downloaded file, whose lock can be taken at once. A folder that a
// running program holds, or that holds anything else, is left alone, as is
// one still empty. Returns how many were removed; failures are skipped.
std::size_t removeAbandonedDownloads(const std::filesystem::path& parent = {});

}  // namespace corvana::update
