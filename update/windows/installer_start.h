#pragma once
// Handing a verified release to its installer on Windows. The release is an
// installer (.exe: the program's own, installer/corvana.nsi; or a Windows
// Installer package, .msi) or a zip archive holding exactly one. It is written
// from the open, verified file into a fresh private folder and started in
// passive mode as an update of this copy, told its process id (it waits for
// this program to end) and the arguments to start the new version with.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvana::update {

inline constexpr std::string_view INSTALLER_EXE_NAME = "installer.exe";
inline constexpr std::string_view INSTALLER_MSI_NAME = "installer.msi";

// The command line the installer `installer` (its extension says which kind)
// is started with, for the program whose process id is `processId`:
//   "<installer>" /PASSIVE /UPDATE /PID=<id> -- <arguments, quoted for Windows>
//   msiexec.exe /i "<installer>" /passive UPDATE=1 PID=<id> ARGS="<arguments>"
std::wstring installerCommandLine(const std::filesystem::path& installer, unsigned long processId,
                                  const std::vector<std::string>& arguments);

// One argument quoted so that the program's C runtime gives it back unchanged.
std::wstring quoteArgument(const std::wstring& argument);

// Writes the installer out of the release open at `release` (an installer,
// or a zip archive holding one: zip_release.h) into a fresh folder under
// `tempParent` (%TEMP% when empty) and starts it, with this process's id and
// `arguments`. Returns once it is started; the program must then end with
// status 0. Throws UpdateError, starting nothing, when the release is no
// installer, the archive is refused, or the installer cannot be written or started.
void startInstaller(int release, const std::filesystem::path& tempParent, const std::vector<std::string>& arguments,
                    std::uint64_t largestBytes);

}  // namespace corvana::update
