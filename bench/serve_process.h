#pragma once
// `corvana-report serve` as a process for the serve benchmarks, plain sockets
// to it from a chosen loopback address, and the figures they share.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/child_process.h"

namespace corvana::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The value at fraction `p` (0 to 1) of the sorted values.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// corvana-report serve on a free port with `options`, stopped with SIGTERM at the end.
class ServeProcess {
public:
    ServeProcess(const std::string& cli, std::vector<std::string> options = {}) : process_(argsOf(cli, options)) {
        // "岚枢已启动：http://127.0.0.1:PORT/"
        const std::string line = process_.readLine();
        const std::size_t colon = line.rfind(':');
        if (colon == std::string::npos ||
            std::from_chars(line.data() + colon + 1, line.data() + line.size(), port_).ec != std::errc()) {
            throw std::runtime_error("corvana-report serve did not start: " + line);
        }
    }
    ~ServeProcess() { process_.stopWith(SIGTERM); }
    int port() const { return port_; }

    // The processor time the server has used so far, in seconds.
    double processorSeconds() const {
        const std::string text = procFile("stat");
        // utime and stime are the 14th and 15th fields; the 2nd, the name, ends with ')'.
        const std::size_t name = text.rfind(')');
        if (name == std::string::npos) return 0;
        unsigned long utime = 0, stime = 0;
        std::sscanf(text.c_str() + name + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // Its resident memory now, and the most it has had, in MiB.
    double residentMiB() const { return statusKiB("VmRSS:") / 1024.0; }
    double peakResidentMiB() const { return statusKiB("VmHWM:") / 1024.0; }

private:
    static std::vector<std::string> argsOf(const std::string& cli, std::vector<std::string> options) {
        std::vector<std::string> args = {cli, "serve", "--port", "0"};
        args.insert(args.end(), options.begin(), options.end());
        return args;
    }
    std::string procFile(const char* name) const {
        std::string text;
        if (std::FILE* f = std::fopen(("/proc/" + std::to_string(process_.pid()) + "/" + name).c_str(), "r")) {
            char chunk[4096];
            std::size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
            std::fclose(f);
        }
        return text;
    }
    double statusKiB(std::string_view field) const {
        const std::string text = procFile("status");
        const std::size_t at = text.find(field);
        return at == std::string::npos ? 0 : std::strtod(text.c_str() + at + field.size(), nullptr);
    }

    host::ChildProcess process_;
    int port_ = 0;
};

// A connection to the server on 127.0.0.1 from the loopback address `from`;
// `receiveBuffer` bytes of receive buffer when above 0 (a slow line's client
// keeps little in flight).
inline int connectFrom(const std::string& from, int port, int receiveBuffer = 0) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{}, server{};
    local.sin_family = server.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    server.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(fd);
        throw std::runtime_error("cannot connect from " + from);
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

inline void sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The 1-minute load average of the machine and its processors, for the record.
inline void printMachineLoad() {
    double load1 = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load1) != 1) load1 = 0;
        std::fclose(f);
    }
    std::printf("  machine load     %8.2f (1-minute average, %ld processors)\n", load1, sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace corvana::bench
