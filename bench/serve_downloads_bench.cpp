// corvana_serve_downloads_bench: `corvana-report serve --desktop-dir` carrying
// an installer over slow links.
//
// Writes a release of RELEASE_MB MiB into a scratch folder and serves it.
// Then DOWNLOADS clients fetch it at once, each reading at most RATE_KB
// kilobytes a second through a small receive buffer, as a slow line does; the
// first stops halfway, hangs up and resumes with a Range request for the rest.
// Meanwhile a client asks for "/" five times a second, each on a new
// connection. Prints, for each download, whether every byte arrived in place
// and how long it took (or where the server cut it); the latency of GET /
// before and during the downloads (median, 99th percentile, worst); and
// serve's resident memory before, at its peak and at the end.
// Then, on a server of its own, STUCK clients from as many addresses start the
// download and read nothing, more than the server's places in all; a newcomer
// from another address asks for "/" ten times, each on a new connection:
// how many it got, and how long each took.
//
//   corvana_serve_downloads_bench [--cli PATH-OF-corvana-report] [--release-mb N] [--rate-kb N]
//                                 [--downloads N] [--stuck N]
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/serve_process.h"

namespace {

using namespace corvana::bench;
namespace fs = std::filesystem;

const std::string RELEASE_PATH = "releases/v9.9.9/corvana-desktop-9.9.9-linux-x86_64.tar.gz";
constexpr int SLOW_RECEIVE_BUFFER = 64 * 1024;
constexpr auto PAGE_PROBE_EVERY = std::chrono::milliseconds(200);
// The longest a download may wait for a byte before it counts as cut.
constexpr int STALL_LIMIT_MS = 90'000;

// The release's byte at `offset`: varied, and different at every nearby offset.
char releaseByte(std::uint64_t offset) { return static_cast<char>((offset * 2654435761u) >> 13); }

fs::path writeRelease(const fs::path& folder, std::uint64_t size) {
    const fs::path file = folder / RELEASE_PATH;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::uint64_t at = 0; at < size; at += block.size()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
        for (std::size_t i = 0; i < n; ++i) block[i] = releaseByte(at + i);
        out.write(block.data(), static_cast<std::streamsize>(n));
    }
    return file;
}

struct Download {
    int status = 0;
    std::uint64_t received = 0;  // body bytes, from the first asked
    bool inPlace = true;         // every byte the one of the release at its offset
    bool cut = false;            // the connection closed or stalled before the end
    double seconds = 0;
};

std::string headerValue(const std::string& head, std::string_view name) {
    for (std::size_t at = head.find("\r\n") + 2; at < head.size();) {
        const std::size_t end = head.find("\r\n", at);
        const std::string_view line(head.data() + at, (end == std::string::npos ? head.size() : end) - at);
        if (line.size() > name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0 &&
            line[name.size()] == ':') {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            return std::string(value);
        }
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return {};
}

// GET of the release from byte `from` (a Range request when above 0) at
// `rate` bytes a second, until `stopAfter` body bytes (0: the end).
Download fetchRelease(int port, std::uint64_t from, double rate, std::uint64_t stopAfter) {
    Download result;
    const auto start = Clock::now();
    const int fd = connectFrom("127.0.0.1", port, SLOW_RECEIVE_BUFFER);
    std::string request = "GET /desktop/" + RELEASE_PATH + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (from > 0) request += "Range: bytes=" + std::to_string(from) + "-\r\n";
    sendAll(fd, request + "\r\n");
    std::string head;
    std::uint64_t length = 0;
    bool inBody = false;
    std::vector<char> chunk(16 * 1024);
    pollfd p{fd, POLLIN, 0};
    while (true) {
        // Take no more than the line carries: `rate` bytes a second since the start.
        const double allowed = rate * millisecondsSince(start) / 1e3 - static_cast<double>(result.received);
        if (inBody && allowed < 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (poll(&p, 1, STALL_LIMIT_MS) <= 0) {
            result.cut = true;
            break;
        }
        std::size_t room = chunk.size();
        if (inBody) room = static_cast<std::size_t>(std::min<double>(room, allowed));
        if (inBody && stopAfter > 0) room = static_cast<std::size_t>(std::min<std::uint64_t>(room, stopAfter - result.received));
        const ssize_t got = recv(fd, chunk.data(), room, 0);
        if (got <= 0) {
            result.cut = !inBody || result.received < length;
            break;
        }
        std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
        if (!inBody) {
            head.append(bytes);
            const std::size_t end = head.find("\r\n\r\n");
            if (end == std::string::npos) continue;
            result.status = std::atoi(head.c_str() + 9);
            length = std::strtoull(headerValue(head, "Content-Length").c_str(), nullptr, 10);
            bytes = std::string_view(head).substr(end + 4);
            inBody = true;
            if (result.status != 200 && result.status != 206) break;
        }
        // A 200 to a Range request carries the release from its start.
        const std::uint64_t base = result.status == 206 ? from : 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != releaseByte(base + result.received + i)) result.inPlace = false;
        }
        result.received += bytes.size();
        if (result.received >= length || (stopAfter > 0 && result.received >= stopAfter)) break;
    }
    close(fd);
    result.seconds = millisecondsSince(start) / 1e3;
    return result;
}

// The time to a complete answer to GET / on a new connection; -1 when none
// came within 30 s.
double pageAnswerMs(int port, const std::string& from = "127.0.0.1") {
    const auto start = Clock::now();
    const int fd = connectFrom(from, port);
    sendAll(fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: br\r\n\r\n");
    std::string answer;
    std::uint64_t length = 0;
    std::size_t bodyAt = std::string::npos;
    char chunk[65536];
    pollfd p{fd, POLLIN, 0};
    double ms = -1;
    while (ms < 0 && poll(&p, 1, 30'000) > 0) {
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        answer.append(chunk, static_cast<std::size_t>(got));
        if (bodyAt == std::string::npos && (bodyAt = answer.find("\r\n\r\n")) != std::string::npos) {
            bodyAt += 4;
            length = std::strtoull(headerValue(answer, "Content-Length").c_str(), nullptr, 10);
        }
        if (bodyAt != std::string::npos && answer.size() - bodyAt >= length) ms = millisecondsSince(start);
    }
    close(fd);
    return ms;
}

void printLatency(const char* when, const std::vector<double>& ms) {
    std::printf("  GET / %-18s median %7.2f ms, p99 %7.2f ms, worst %7.2f ms (%zu requests)\n", when,
                percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 1.0), ms.size());
}

void printDownload(const char* name, const Download& d, std::uint64_t expected) {
    std::printf("  %-26s status %d, %llu of %llu bytes in %.1f s: %s\n", name, d.status,
                static_cast<unsigned long long>(d.received), static_cast<unsigned long long>(expected), d.seconds,
                d.cut               ? "CUT"
                : !d.inPlace        ? "WRONG BYTES"
                : d.received == expected ? "whole and in place"
                                         : "short");
}

}  // namespace

int main(int argc, char** argv) {
    std::string cli = CORVANA_REPORT_CLI_PATH;
    int releaseMiB = 40, rateKB = 500, downloads = 4, stuck = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        if (option == "--cli") cli = argv[i + 1];
        else if (option == "--release-mb") releaseMiB = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--rate-kb") rateKB = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--downloads") downloads = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--stuck") stuck = std::max(1, std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const fs::path folder = fs::temp_directory_path() / ("corvana-downloads-bench-" + std::to_string(getpid()));
    const std::uint64_t size = static_cast<std::uint64_t>(releaseMiB) << 20;
    const double rate = rateKB * 1000.0;
    try {
        writeRelease(folder, size);
        const ServeProcess serve(cli, {"--desktop-dir", folder.string()});
        std::vector<double> before;
        for (int i = 0; i < 20; ++i) {
            before.push_back(pageAnswerMs(serve.port()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const double residentBefore = serve.residentMiB();

        std::atomic<int> running{downloads};
        std::vector<Download> whole(static_cast<std::size_t>(downloads));
        Download firstHalf, resumed;
        std::vector<std::thread> clients;
        for (int k = 0; k < downloads; ++k) {
            clients.emplace_back([&, k] {
                if (k == 0) {
                    firstHalf = fetchRelease(serve.port(), 0, rate, size / 2);
                    if (!firstHalf.cut) resumed = fetchRelease(serve.port(), firstHalf.received, rate, 0);
                } else {
                    whole[static_cast<std::size_t>(k)] = fetchRelease(serve.port(), 0, rate, 0);
                }
                --running;
            });
        }
        std::vector<double> during;
        double peakResident = 0;
        while (running > 0) {
            const auto next = Clock::now() + PAGE_PROBE_EVERY;
            during.push_back(pageAnswerMs(serve.port()));
            peakResident = std::max(peakResident, serve.residentMiB());
            std::this_thread::sleep_until(next);
        }
        for (auto& client : clients) client.join();

        std::printf("serve, downloads: %d clients fetch a %d MiB release at %d kB/s each (receive buffer %d KiB); "
                    "the first hangs up halfway and resumes with Range\n",
                    downloads, releaseMiB, rateKB, SLOW_RECEIVE_BUFFER / 1024);
        printDownload("first half:", firstHalf, size / 2);
        if (firstHalf.cut) {
            std::printf("  resumed:                   not tried (the first half was cut)\n");
        } else if (resumed.status != 206) {
            std::printf("  resumed:                   status %d to Range: bytes=%llu-: cannot resume\n", resumed.status,
                        static_cast<unsigned long long>(firstHalf.received));
        } else {
            printDownload("resumed (206):", resumed, size - firstHalf.received);
        }
        for (int k = 1; k < downloads; ++k) {
            const std::string name = "download " + std::to_string(k + 1) + ":";
            printDownload(name.c_str(), whole[static_cast<std::size_t>(k)], size);
        }
        printLatency("before:", before);
        printLatency("during downloads:", during);
        std::printf("  serve resident memory  before %.1f MiB, peak during %.1f MiB (sampled), peak of the process %.1f MiB, "
                    "after %.1f MiB\n",
                    residentBefore, peakResident, serve.peakResidentMiB(), serve.residentMiB());
        printMachineLoad();

        {
            const ServeProcess crowded(cli, {"--desktop-dir", folder.string()});
            std::vector<int> stuckFds;
            const std::string request = "GET /desktop/" + RELEASE_PATH + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            for (int k = 0; k < stuck; ++k) {
                const std::string from = "127.0." + std::to_string(100 + k / 200) + "." + std::to_string(10 + k % 200);
                stuckFds.push_back(connectFrom(from, crowded.port(), SLOW_RECEIVE_BUFFER));
                // Beyond the places in all, a connection waits in the system's
                // queue: its request waits there with it.
                send(stuckFds.back(), request.data(), request.size(), MSG_NOSIGNAL);
            }
            std::this_thread::sleep_for(std::chrono::seconds(2));  // every place held, its answer stuck
            std::vector<double> newcomer;
            int served = 0;
            for (int i = 0; i < 10; ++i) {
                const double ms = pageAnswerMs(crowded.port(), "127.0.99.1");
                if (ms >= 0) {
                    ++served;
                    newcomer.push_back(ms);
                }
            }
            std::printf("serve, stuck downloads: %d clients from %d addresses start the release and read nothing\n", stuck,
                        stuck);
            std::printf("  a newcomer's GET /: %d of 10 answered", served);
            if (served > 0) {
                std::printf(", median %.1f ms, worst %.1f ms", percentile(newcomer, 0.5), percentile(newcomer, 1.0));
            }
            std::printf("; serve resident memory %.1f MiB\n  each (ms):", crowded.residentMiB());
            for (const double ms : newcomer) std::printf(" %.1f", ms);
            std::printf("\n");
            for (const int fd : stuckFds) close(fd);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvana_serve_downloads_bench: %s\n", e.what());
        fs::remove_all(folder);
        return 1;
    }
    fs::remove_all(folder);
    return 0;
}
