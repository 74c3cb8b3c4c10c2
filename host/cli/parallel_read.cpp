#include "host/cli/parallel_read.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "host/cli/csv_file.h"
#include "intake/user_error.h"

namespace corvana::cli {

namespace {

// One thread per file, this one included, whatever the number of cores: the
// files differ in size, and with a thread for each the kernel shares all the
// cores among them until the last file is read, where a thread per core
// would leave a core idle while another reads its last file (a tenth of a
// daily run on two cores). Within a bound, for a long list of files.
constexpr std::size_t MAX_THREADS = 16;

// What broke a read off, for the message: the first failure is the one
// told. Recording it allocates nothing, as it may follow running out of memory.
class Failure {
public:
    void record(std::size_t file, bool outOfMemory) noexcept {
        const std::lock_guard lock(mutex_);
        if (stop_.load(std::memory_order_relaxed)) return;
        file_ = file;
        outOfMemory_ = outOfMemory;
        stop_.store(true, std::memory_order_relaxed);
    }
    bool stopped() const noexcept { return stop_.load(std::memory_order_relaxed); }
    // Once every thread has stopped.
    void throwIfFailed(const std::vector<std::string>& paths) const {
        if (!stopped()) return;
        throw UserError((outOfMemory_ ? "内存不足，无法读取文件：" : "读取文件时发生意外错误：") + paths[file_]);
    }

private:
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::size_t file_ = 0;
    bool outOfMemory_ = false;
};

}  // namespace

std::vector<CsvFileRead> readCsvFiles(const std::vector<std::string>& paths) {
    return readCsvFiles(paths, readCsvFile);
}

// Every thread takes the next file that no one has taken yet until none is
// left; each outcome goes to its own slot, so no lock is
// needed. Nothing thrown leaves a thread: an exception escaping a thread's
// function would end the program without a word.
std::vector<CsvFileRead> readCsvFiles(const std::vector<std::string>& paths, const CsvFileReader& read) {
    std::vector<CsvFileRead> results(paths.size());
    std::atomic<std::size_t> next{0};
    Failure failure;
    auto work = [&]() noexcept {
        for (std::size_t i = next++; i < paths.size() && !failure.stopped(); i = next++) {
            try {
                results[i].table = read(paths[i]);
            } catch (const UserError& e) {
                try {
                    results[i].refusal = e.what();
                } catch (...) {
                    failure.record(i, true);  // only copying the message can throw, and only for want of memory
                }
            } catch (const std::bad_alloc&) {
                failure.record(i, true);
            } catch (...) {
                failure.record(i, false);
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        try {
            for (std::size_t t = 1; t < std::min(paths.size(), MAX_THREADS); ++t) helpers.emplace_back(work);
        } catch (...) {
            // No further thread to be had: those started and this one read the files.
        }
        work();
    }  // joins
    failure.throwIfFailed(paths);
    return results;
}

}  // namespace corvana::cli
