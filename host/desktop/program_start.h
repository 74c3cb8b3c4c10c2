#pragma once
// What the program's entry does on every platform between building the
// window's configuration and showing the window: reading its arguments and
// setting up the update facility for this build.
#include <optional>
#include <string>
#include <vector>

#include "host/desktop/desktop_settings.h"
#include "host/desktop/window.h"
#include "update/update_service.h"

namespace corvana::host {

// Reads the program's arguments (without its name) into `configuration`:
// --automation, --measure-start. An unknown argument is told on standard
// error with the usage; the result is then the status to end with.
std::optional<int> readProgramArguments(const std::vector<std::string>& arguments,
                                        WindowConfiguration& configuration);

// The update facility's settings for this build: its endpoint, key and
// version, and the arguments an updated program is started again with.
update::UpdateSettings updateSettingsFor(const DesktopSettings& settings, std::vector<std::string> arguments);

}  // namespace corvana::host
