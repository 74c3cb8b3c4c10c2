#include "host/parallel_read.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "host/csv_file.h"
#include "intake/user_error.h"

namespace corvana::cli {

// Every thread, this one included, takes the next file that no one has taken
// yet until none is left; each outcome goes to its own slot, so no lock is needed.
std::vector<CsvFileRead> readCsvFiles(const std::vector<std::string>& paths) {
    std::vector<CsvFileRead> results(paths.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            try {
                results[i].table = readCsvFile(paths[i]);
            } catch (const UserError& e) {
                results[i].refusal = e.what();
            }
        }
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < std::min(cores, paths.size()); ++t) helpers.emplace_back(work);
    work();
    helpers.clear();  // joins
    return results;
}

}  // namespace corvana::cli
