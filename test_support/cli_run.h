#pragma once
// Runs corvana-report in-process, for the tests of the command line and of
// what it loads (its modules, the page it serves).
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/cli.h"

namespace corvana::cli {

struct CliResult {
    int code;
    std::string out;
    std::string err;
};

// Arguments after the program name, e.g. {"table", "a.csv", "--json"}.
inline CliResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "corvana-report");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int code = runCli(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

}  // namespace corvana::cli
