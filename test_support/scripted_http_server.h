/*
 * One thread accepts connections and gives each socket to a thread of its own, which reads the
 * request head, logs it, looks up the answer by path and writes it out in pieces. The script and
 * the log are shared between the test's thread and the connection threads under one mutex, which
 * also guards the stop flag. A test sets its answers before the client asks, since a path without
 * one gets a 404. Destruction cuts the scripted waits short and joins the threads before the
 * listener closes.
 */
#pragma once
// For the tests: a small HTTP/1.1 server on 127.0.0.1 (a free port, one
// thread per connection) answering each path as scripted: a status, a body
// sent with Content-Length or chunked, a redirection, a delay before the
// answer, or a stall after some bytes of the body. It keeps the requests it received.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace corvana::update {

struct ScriptedAnswer {
    ScriptedAnswer(int status = 200, std::string body = {}, bool contentLength = true,
                   std::chrono::milliseconds delay = std::chrono::milliseconds(0))
        : status(status), body(std::move(body)), contentLength(contentLength), delay(delay) {}

    int status;
    std::string body;
    bool contentLength;                     // false: chunked transfer encoding
    std::chrono::milliseconds delay;        // before the status line
    // When set, the connection is held open after these bytes, even if they cover the whole body;
    // 0 sends the headers alone.
    std::optional<std::size_t> stallAfter;  // send this many bytes of the body, then nothing more
    // Must be above 0, since the sending loop advances by it.
    std::size_t pieceBytes = 8 * 1024;      // the body is written in pieces of this size
    std::chrono::milliseconds pieceGap{0};  // a pause before each piece but the first
    std::string location;                   // sent as the Location header when not empty
};

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
};

class ScriptedHttpServer {
public:
    ScriptedHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        // Port 0 in the bind let the system pick a free port; getsockname has written the chosen
        // one back into the address.
        port_ = ntohs(address.sin_port);
        if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        // Started last, because the thread uses the listener and the pipe at once. The port is
        // never written again, so baseUrl() reads it without the lock.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~ScriptedHttpServer() {
        {
            // Setting the flag under the mutex keeps a pause() from missing the notification
            // between its check and its sleep.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        // The acceptor sleeps in poll(), which the condition variable cannot wake; a byte in the
        // pipe does.
        [[maybe_unused]] auto ignored = ::write(wake_[1], "x", 1);
        // The acceptor goes first: once it has ended, nothing adds to the list of connections, so
        // it can be walked without a lock.
        acceptor_.join();
        for (auto& connection : connections_) connection.join();
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return baseUrl() + path; }

    void answer(const std::string& path, ScriptedAnswer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }

    // Returns a copy, so the caller can look through it while further requests arrive.
    std::vector<ReceivedRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void acceptLoop() {
        for (;;) {
            pollfd entries[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) continue;
            // Checked before the listener, so a stop wins over a client that is still waiting to
            // be accepted.
            if (entries[1].revents) return;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            connections_.emplace_back([this, client] { serve(client); });
        }
    }

    // Waits `time`, or less when the server stops; false when it stops.
    bool pause(std::chrono::milliseconds time) {
        std::unique_lock lock(mutex_);
        // wait_for returns the predicate's value, so a timeout gives true here and a stop gives
        // false. The mutex is released while waiting, so other connections carry on.
        return !changed_.wait_for(lock, time, [this] { return stopping_; });
    }

    static bool sendAll(int fd, std::string_view bytes) {
        while (!bytes.empty()) {
            // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
            // connection into an error return; without it SIGPIPE could end the test program.
            const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    static std::optional<ReceivedRequest> readRequest(int fd) {
        std::string head;
        char buffer[4096];
        // The head may arrive in several reads, so the search covers all that was gathered. A
        // request body is not parsed.
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        ReceivedRequest request;
        std::size_t lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        const std::size_t space = line.find(' ');
        request.method = line.substr(0, space);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so this takes 6 - 3 - 1 = 2 characters
        // from 4: "/a". A query string stays part of the path.
        request.path = line.substr(space + 1, line.find(' ', space + 1) - space - 1);
        for (std::size_t start = lineEnd + 2; start < head.size();) {
            const std::size_t end = head.find("\r\n", start);
            if (end == start || end == std::string::npos) break;
            const std::string header = head.substr(start, end - start);
            const std::size_t colon = header.find(':');
            std::string name = header.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string value = colon == std::string::npos ? "" : header.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // A header sent twice keeps its last value.
            request.headers[name] = value;
            start = end + 2;
        }
        return request;
    }

    void serve(int fd) {
        respond(fd);
        ::close(fd);
    }

    void respond(int fd) {
        const std::optional<ReceivedRequest> request = readRequest(fd);
        if (!request) return;
        ScriptedAnswer answer{404, "not found"};
        {
            // The request is logged before any delay, so a test can see it while the answer is
            // pending. The answer is copied and the lock dropped before sending, as pause() takes
            // the same mutex.
            std::lock_guard lock(mutex_);
            requests_.push_back(*request);
            if (const auto it = answers_.find(request->path); it != answers_.end()) answer = it->second;
        }
        if (answer.delay.count() > 0 && !pause(answer.delay)) return;
        std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " Scripted\r\nConnection: close\r\n";
        if (!answer.location.empty()) head += "Location: " + answer.location + "\r\n";
        // The length announced is that of the whole body even when the answer stalls, so the
        // client goes on expecting the rest.
        head += answer.contentLength ? "Content-Length: " + std::to_string(answer.body.size()) + "\r\n"
                                     : std::string("Transfer-Encoding: chunked\r\n");
        if (!sendAll(fd, head + "\r\n")) return;
        // With a body of 20000 bytes, a stall after 10000 and pieces of 8192, the loop sends 8192
        // and then 1808 bytes.
        const std::size_t sent = std::min(answer.body.size(), answer.stallAfter.value_or(answer.body.size()));
        for (std::size_t at = 0; at < sent; at += answer.pieceBytes) {
            if (at > 0 && answer.pieceGap.count() > 0 && !pause(answer.pieceGap)) return;
            const std::string_view piece = std::string_view(answer.body).substr(at, std::min(answer.pieceBytes, sent - at));
            // A chunk is its size in hexadecimal, a line end, the data and another line end; 8192
            // bytes start with "2000".
            const bool ok = answer.contentLength
                                ? sendAll(fd, piece)
                                : sendAll(fd, hex(piece.size()) + "\r\n") && sendAll(fd, piece) && sendAll(fd, "\r\n");
            if (!ok) return;
        }
        if (answer.stallAfter) {
            while (pause(std::chrono::milliseconds(100))) {
                char probe;
                // Zero means the client closed its side; with nothing to read the call returns -1
                // at once and the wait goes on.
                if (::recv(fd, &probe, 1, MSG_DONTWAIT) == 0) return;  // the client gave up
            }
            return;
        }
        // The zero-sized chunk marks the end of the body; a stalled answer returns before it, so
        // its client never sees a complete one.
        if (!answer.contentLength) sendAll(fd, "0\r\n\r\n");
    }

    static std::string hex(std::size_t value) {
        char text[32];
        std::snprintf(text, sizeof text, "%zx", value);
        return text;
    }

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    unsigned short port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::map<std::string, ScriptedAnswer> answers_;
    std::vector<ReceivedRequest> requests_;
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

}  // namespace corvana::update
