#include "host/cli.h"

namespace corvana::cli {
void addWeeklyCommand(CLI::App&, Io&) {}
}  // namespace corvana::cli
