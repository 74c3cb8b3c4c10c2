#pragma once
// The command line's test helpers now live in test_support/; this header
// stays only for host/server/page_server_test.cpp until it includes them
// itself (then it goes).
#include <string>

#include "test_support/cli_run.h"
#include "test_support/read_file.h"

namespace corvana::cli {

inline std::string readText(const std::string& path) { return test_support::readFile(path); }

}  // namespace corvana::cli
