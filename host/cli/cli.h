#pragma once
// The subcommands of corvana-report. Each adds itself to the app; its
// callback prints to the given streams and returns the exit code.
#include <CLI/CLI.hpp>
#include <iosfwd>
#include <string>

namespace corvana::cli {

struct Io {
    std::ostream& out;
    std::ostream& err;
    int exitCode = 0;
};

void addTableCommand(CLI::App& app, Io& io);
void addDailyCommand(CLI::App& app, Io& io);
void addWeeklyCommand(CLI::App& app, Io& io);
void addServeCommand(CLI::App& app, Io& io);
void addSampleCommand(CLI::App& app, Io& io);

// Writes a whole file; throws UserError with a Chinese message on failure.
void writeFile(const std::string& path, const std::string& content);
// The last path component, as a file chooser reports it.
std::string baseName(const std::string& path);
// A JSON value as one line of text; invalid UTF-8 (from arguments) becomes U+FFFD.
template <class Json>
std::string jsonLine(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}
// Prints a refusal: {"error":"<message>"} with --json, else the message.
void printRefusal(Io& io, bool json, const std::string& message);

// Runs corvana-report with arguments; used by main and by the tests.
int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace corvana::cli
