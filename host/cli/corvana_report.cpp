/*
 * Passes the arguments to runCli and exits with its result.
 */
#include <iostream>

#include "host/cli/cli.h"

int main(int argc, char** argv) {
    return corvana::cli::runCli(argc, argv, std::cout, std::cerr);
}
