/*
 * Takes one corvana-report command line to an exit code, and holds what the subcommands share for
 * writing files, cutting paths and reporting refusals. runCli binds the subcommands to one app and
 * one Io; parsing runs the chosen callback, which prints to the streams and may set the exit code
 * that runCli returns.
 */
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/cli/cli.h"
#include "intake/user_error.h"

namespace corvana::cli {

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still
    // reaches the check below.
    if (out) out.close();
    if (!out) throw UserError("无法写入文件：" + path);
}

std::string baseName(const std::string& path) {
    const auto pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

void printRefusal(Io& io, bool json, const std::string& message) {
    if (json) {
        io.out << jsonLine(nlohmann::json{{"error", message}});
    } else {
        io.err << message << "\n";
    }
    io.exitCode = 1;
}

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{"corvana-report: 回访报表命令行（日报、周报、页面服务）", "corvana-report"};
    app.require_subcommand(1);
    Io io{out, err};
    addTableCommand(app, io);
    addDailyCommand(app, io);
    addWeeklyCommand(app, io);
    addServeCommand(app, io);
    addSampleCommand(app, io);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        std::ostringstream o, er;
        // A request for help also arrives as a ParseError; exit gives it code 0.
        const int code = app.exit(e, o, er);
        out << o.str();
        err << er.str();
        return code;
    }
    return io.exitCode;
}

}  // namespace corvana::cli
