/*
 * Derives the install tree from an executable's path and removes version folders that are neither
 * running nor current. Folders are compared as canonical paths, so one reached through a link
 * still matches.
 */
#include "update/install_layout.h"

#include "update/archive_install.h"

namespace fs = std::filesystem;

namespace corvana::update {

std::optional<InstallLayout> findInstallLayout(const fs::path& executable) {
    std::error_code error;
    // Started as <root>/current/app, this resolves to <root>/versions/1.1.0/app, whose grandparent
    // has the required name.
    const fs::path real = fs::canonical(executable, error);
    if (error) return std::nullopt;
    const fs::path folder = real.parent_path();
    const fs::path versions = folder.parent_path();
    if (versions.filename() != "versions") return std::nullopt;
    const fs::path root = versions.parent_path();
    // symlink_status examines the link itself, so a dangling `current` still counts as existing.
    if (!fs::exists(fs::symlink_status(root / "current", error))) return std::nullopt;
    return InstallLayout{root, folder, real.filename().string()};
}

std::optional<fs::path> currentFolder(const fs::path& root) {
    std::error_code error;
    fs::path folder = fs::canonical(root / "current", error);
    if (error) return std::nullopt;
    return folder;
}

void removeStaleVersions(const InstallLayout& layout) {
    std::error_code error;
    const fs::path running = fs::canonical(layout.folder, error);
    if (error) return;
    const std::optional<fs::path> current = currentFolder(layout.root);
    for (fs::directory_iterator it(layout.root / "versions", error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        // is_directory follows links, hence the separate test that leaves linked folders out.
        if (!it->is_directory(statusError) || it->is_symlink(statusError)) continue;
        const fs::path folder = fs::canonical(it->path(), statusError);
        if (statusError || folder == running || folder == current) continue;
        removeVersionFolder(it->path());
    }
}

}  // namespace corvana::update
