#pragma once
// A page server on a free port of 127.0.0.1 for the tests, and a client for it
// on plain sockets that shows exactly what the server sent: no decompression,
// no retries, no pooling.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/server/page_server.h"
#include "test_support/read_file.h"

namespace corvana::host {

// A file of the fixture page testdata/page, which the tests link as pageResources().
inline std::string fixtureFile(std::string_view path) {
    return test_support::readFile(std::string(CORVANA_SOURCE_DIR) + "/testdata/page" + std::string(path));
}

class RunningPageServer {
public:
    // `setUp` runs before the server starts (to add routes).
    explicit RunningPageServer(ResourceTable resources, ServerLimits limits = {},
                               const std::function<void(PageServer&)>& setUp = {})
        : server_(resources, limits) {
        if (setUp) setUp(server_);
        port_ = server_.bind("127.0.0.1", 0);
        thread_ = std::thread([this] { server_.run(); });
    }
    ~RunningPageServer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    PageServer server_;
    int port_ = 0;
    std::thread thread_;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    int status = 0;
    HttpHeaders headers;
    std::string body;

    // The first value of the header `name` (any case); "" when it is absent.
    std::string header(std::string_view name) const {
        for (const auto& [n, value] : headers) {
            if (sameName(n, name)) return value;
        }
        return {};
    }
    bool has(std::string_view name) const {
        for (const auto& h : headers) {
            if (sameName(h.first, name)) return true;
        }
        return false;
    }
    static bool sameName(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
        }
        return true;
    }
};

// One connection to the server, opened from the loopback address `from`
// (the server tells its clients apart by their addresses), with a receive
// buffer of `receiveBuffer` bytes when above 0 (a slow line's client keeps
// little in flight).
class TestConnection {
public:
    explicit TestConnection(int port, const std::string& from = "127.0.0.1", int receiveBuffer = 0) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            close(fd_);
            throw std::runtime_error("cannot connect from " + from + " to port " + std::to_string(port));
        }
    }
    ~TestConnection() {
        if (fd_ >= 0) close(fd_);
    }
    TestConnection(TestConnection&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)), closed_(other.closed_),
          rate_(other.rate_), rateStart_(other.rateStart_), readSince_(other.readSince_) {}
    TestConnection& operator=(TestConnection&&) = delete;

    // From now on takes at most `bytesPerSecond` from the server, as a slow
    // line does (0: all that comes).
    void limitReading(std::size_t bytesPerSecond) {
        rate_ = bytesPerSecond;
        rateStart_ = std::chrono::steady_clock::now();
        readSince_ = 0;
    }

    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    static std::string requestText(std::string_view method, std::string_view target, const HttpHeaders& headers = {},
                                   std::string_view body = {}) {
        std::string text = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
        if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return text + "\r\n" + std::string(body);
    }

    // Sends a request and reads its response.
    std::optional<HttpReply> request(std::string_view method, std::string_view target, const HttpHeaders& headers = {},
                                     std::string_view body = {}) {
        if (!send(requestText(method, target, headers, body))) return std::nullopt;
        return receive(method == "HEAD");
    }

    // The next response, read whole (the response to a HEAD has no body);
    // nullopt when the connection closed first or nothing whole came in `wait`.
    std::optional<HttpReply> receive(bool head = false, std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        std::size_t headersEnd;
        while ((headersEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore(deadline)) return std::nullopt;
        }
        HttpReply reply;
        const std::string_view headerBlock = std::string_view(buffer_).substr(0, headersEnd);
        const std::size_t lineEnd = std::min(headerBlock.find("\r\n"), headerBlock.size());
        const std::string_view statusLine = headerBlock.substr(0, lineEnd);
        if (!statusLine.starts_with("HTTP/1.") || statusLine.size() < 12) return std::nullopt;
        std::from_chars(statusLine.data() + 9, statusLine.data() + 12, reply.status);
        std::size_t start = lineEnd + 2;
        while (start < headerBlock.size()) {
            const std::size_t end = std::min(headerBlock.find("\r\n", start), headerBlock.size());
            const std::string_view line = headerBlock.substr(start, end - start);
            const std::size_t colon = line.find(':');
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            reply.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
            start = end + 2;
        }
        buffer_.erase(0, headersEnd + 4);
        std::size_t length = 0;
        if (!head && reply.has("Content-Length")) length = std::stoul(reply.header("Content-Length"));
        while (buffer_.size() < length) {
            if (!readMore(deadline)) return std::nullopt;
        }
        reply.body = buffer_.substr(0, length);
        buffer_.erase(0, length);
        return reply;
    }

    // Whether the server closes the connection (end of stream or reset)
    // within `wait`; whatever it sends before is dropped.
    bool closedWithin(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (readMore(deadline)) buffer_.clear();
        return closed_;
    }

    // Ends the connection with a reset, as a client that crashes does.
    void reset() {
        const linger abort{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(fd_);
        fd_ = -1;
    }

    // Whether the server resets the connection within `wait`, this end
    // reading nothing meanwhile (a client that takes no byte sees no end of
    // stream, only the reset).
    bool resetWithin(std::chrono::milliseconds wait) {
        pollfd p{fd_, 0, 0};  // errors and hang-ups are reported whatever is asked
        return poll(&p, 1, static_cast<int>(wait.count())) > 0 && (p.revents & (POLLERR | POLLHUP)) != 0;
    }

private:
    // Reads what has come, waiting until `deadline`; false at the end of the
    // stream, on an error and at the deadline.
    bool readMore(std::chrono::steady_clock::time_point deadline) {
        const auto now = std::chrono::steady_clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::size_t room = 65536;
        if (rate_ > 0) {
            const double allowed = static_cast<double>(rate_) * std::chrono::duration<double>(now - rateStart_).count() -
                                   static_cast<double>(readSince_);
            if (allowed < 1) {
                if (left.count() <= 0) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return true;
            }
            room = std::min(room, static_cast<std::size_t>(allowed));
        }
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[65536];
        const ssize_t n = recv(fd_, chunk, room, 0);
        if (n <= 0) {
            closed_ = n == 0 || errno == ECONNRESET;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        readSince_ += static_cast<std::size_t>(n);
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
    std::size_t rate_ = 0;  // bytes a second; 0: no limit
    std::chrono::steady_clock::time_point rateStart_;
    std::size_t readSince_ = 0;  // bytes read since rateStart_
};

// One request on a connection of its own.
inline std::optional<HttpReply> fetch(int port, std::string_view method, std::string_view target,
                                      const HttpHeaders& headers = {}) {
    TestConnection connection(port);
    return connection.request(method, target, headers);
}

}  // namespace corvana::host
