#pragma once
// Windows: handing a verified release to its installer. Written for the
// Windows build; the Linux build compiles none of it.
#ifdef _WIN32
#include <filesystem>
#include <string>
#include <vector>

namespace corvana::update {

// `downloaded` (already verified) is the installer itself (.exe or .msi) or a
// zip archive holding it. The installer is written into `folder` under a name
// of its kind and started in passive mode as an update that starts the
// program again, with `arguments` passed on. Returns once it is started; the
// program must then end with status 0. Throws UpdateError otherwise.
void startWindowsInstaller(const std::filesystem::path& downloaded, const std::filesystem::path& folder,
                           const std::vector<std::string>& arguments);

}  // namespace corvana::update
#endif
