#include "host/cli.h"

namespace corvana::cli {
void addDailyCommand(CLI::App&, Io&) {}
}  // namespace corvana::cli
