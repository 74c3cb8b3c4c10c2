/*
 * Turns the command line into flags on the window's configuration, and the build's settings plus a
 * list of arguments into the update facility's settings.
 */
#include "host/desktop/program_start.h"

#include <iostream>
#include <string_view>
#include <utility>

namespace corvana::host {

namespace {
constexpr int USAGE_STATUS = 2;
}  // namespace

std::optional<int> readProgramArguments(const std::vector<std::string>& arguments,
                                        WindowConfiguration& configuration) {
    // Stops at the first unknown argument; flags read before it stay set, and an empty list
    // changes nothing.
    for (const std::string& argument : arguments) {
        if (argument == "--automation") {
            configuration.automation = true;
        } else if (argument == "--measure-start") {
            configuration.measureStart = true;
        } else {
            std::cerr << "corvana-desktop: unknown argument " << argument << "\n"
                      << "usage: corvana-desktop [--automation] [--measure-start]" << std::endl;
            return USAGE_STATUS;
        }
    }
    return std::nullopt;
}

update::UpdateSettings updateSettingsFor(const DesktopSettings& settings, std::vector<std::string> arguments) {
    update::UpdateSettings updateSettings;
    updateSettings.endpoint = update::updateEndpoint(settings.serverBaseUrl);
    updateSettings.publicKey = settings.updatePublicKey;
    updateSettings.currentVersion = settings.version;
    // The list came by value, so a caller that still needs its own passes a copy.
    updateSettings.arguments = std::move(arguments);
    return updateSettings;
}

}  // namespace corvana::host
