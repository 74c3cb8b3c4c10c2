#pragma once
// Where an installed copy of the program lives on Linux, found from its own
// executable:
//   <root>/versions/<folder>/<executable>   the running version
//   <root>/current -> versions/<folder>     the version started next
// A copy elsewhere (a build folder, a package) cannot update itself.
#include <filesystem>
#include <optional>
#include <string>

namespace corvana::update {

struct InstallLayout {
    std::filesystem::path root;    // holds versions/ and current
    std::filesystem::path folder;  // the running version's folder, under <root>/versions
    std::string executableName;    // the executable's file name in that folder
};

// The layout of the program whose executable is `executable` (its real path
// is taken, so /proc/self/exe serves): its folder's parent is named
// "versions" and <root>/current exists. Nothing otherwise.
std::optional<InstallLayout> findInstallLayout(const std::filesystem::path& executable);

// The folder <root>/current points at (resolved), or nothing when it points nowhere.
std::optional<std::filesystem::path> currentFolder(const std::filesystem::path& root);

// Removes every folder under <root>/versions but the running one and the one
// `current` points at: half-unpacked folders of an install that broke off,
// and the previous version once a new one has started. Failures are skipped.
void removeStaleVersions(const InstallLayout& layout);

}  // namespace corvana::update
