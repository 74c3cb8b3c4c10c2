// corvana_dump_table: prints the canonical JSON dump of CSV files (see
// dump_table.h), or with --out DIR writes DIR/<name>.json for each file.
// Used to refresh the expected tables of the CSV fixtures.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/dump_table.h"

namespace {

// An empty file succeeds with empty bytes; false is for a file that cannot be read.
bool readBytes(const std::filesystem::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path outDir;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A trailing "--out" without a folder fails this test and falls through to the usage
        // message, as does any other argument starting with "-".
        if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else if (arg.rfind("-", 0) == 0) {
            std::cerr << "usage: corvana_dump_table [--out DIR] FILE...\n";
            return 2;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::cerr << "usage: corvana_dump_table [--out DIR] FILE...\n";
        return 2;
    }
    for (const auto& file : files) {
        std::string bytes;
        if (!readBytes(file, bytes)) {
            std::cerr << "cannot read " << file.string() << "\n";
            return 1;
        }
        // Only the file's name goes into the dump, so the result does not depend on the folder it
        // was read from. A CSV that is refused still yields a dump, holding its error, and does
        // not change the exit status.
        const std::string text = corvana::dumpTable(bytes, file.filename().string()).dump(2) + "\n";
        if (outDir.empty()) {
            std::cout << text;
            continue;
        }
        // "a.csv" becomes "a.json", so inputs that differ only in folder or extension overwrite
        // each other. The output folder must already exist.
        const auto target = outDir / file.filename().replace_extension(".json");
        std::ofstream out(target, std::ios::binary);
        if (!(out << text)) {
            std::cerr << "cannot write " << target.string() << "\n";
            return 1;
        }
    }
    return 0;
}
