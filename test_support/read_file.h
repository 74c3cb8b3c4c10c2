#pragma once
// A file's whole contents, for the tests and benchmarks that read a fixture,
// a golden file or what a program wrote. A file that cannot be opened throws
// (std::runtime_error naming it), so that a missing fixture is not taken for
// an empty one.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace corvana::test_support {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace corvana::test_support
