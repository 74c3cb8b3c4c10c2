#pragma once
// Serves the page from a resource table over HTTP, the way the call centre's
// web server publishes it: GET and HEAD only; every path that is not a file
// of the page gets the page itself; the compressed bytes go out as they are
// to clients that accept brotli and are decompressed for the others.
//
// One thread runs every connection on an event loop, so no thread waits on a
// slow client: a connection that has not sent a request's complete headers
// within the header deadline is closed however slowly it trickles bytes, and
// an answer goes out as fast as its client takes it, however long that lasts,
// but a client that takes no byte of it for the progress deadline, counted
// from the last byte it took, is closed. Requests sent one after another on a
// connection without waiting are answered in order.
//
// The server holds a cap of connections in all and one address at most a cap
// of its own. A newcomer beyond either takes the place of the connection that
// has made no progress the longest among those that may give way: one idle
// after an answer, one with a request only partly sent, one whose client has
// taken no byte of its answer lately. A new connection, one whose request is
// whole, and one whose answer a route still owes never give way. When none
// may, the newcomer waits, unread, for a place (its address's for the place
// deadline; in all, in the system's queue of connections), and is answered
// then; the connections of its address are told meanwhile to close after
// their answers. A route (below) can keep a request waiting for an answer
// that another event gives later, without holding up the loop, and can answer
// with a part of a file, which is read in pieces beside the loop as the client
// takes them.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/resources/resources.h"

namespace boost::asio {
class io_context;
}

namespace corvana::host {

// Open connections from one client address, unless `serve` is told otherwise.
inline constexpr std::size_t CONNECTIONS_PER_ADDRESS = 32;

// How long a client may take and how many connections it may hold. The
// defaults suit browsers; the tests shorten the times and narrow the caps.
struct ServerLimits {
    // From a connection's opening, or from the end of its previous response,
    // to the end of its next request's headers: also how long a kept-alive
    // connection may stay idle.
    std::chrono::milliseconds headerDeadline{5000};
    // For a request's body, once its headers are in.
    std::chrono::milliseconds bodyDeadline{30000};
    // How long a client may take no byte of a response; a response that keeps
    // moving has no deadline.
    std::chrono::milliseconds progressDeadline{60000};
    // How long a newcomer beyond its address's cap waits for a place, unread;
    // then it is closed.
    std::chrono::milliseconds placeDeadline{10000};
    std::size_t connectionsPerAddress = CONNECTIONS_PER_ADDRESS;
    std::size_t connections = 512;  // open connections in all
};

// A request as a route's handler gets it.
struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string target;  // the path and the query, as sent
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    std::string body;
    std::string client;  // the client's address, e.g. "192.0.2.7"

    // The first value of the header `name` (any case); "" when it is absent.
    std::string_view header(std::string_view name) const;
};

// A response body that is a part of an open file: `length` bytes from
// `offset`. The server reads it in pieces beside its loop as the client takes
// them, so a large file is never held whole. The descriptor is the body's and
// closes with it; a file found shorter than the part while it is sent ends the
// connection (its Content-Length has gone out).
class FileBody {
public:
    FileBody(int fd, std::uint64_t offset, std::uint64_t length) : fd_(fd), offset_(offset), length_(length) {}
    ~FileBody();
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    int fd() const { return fd_; }
    std::uint64_t offset() const { return offset_; }
    std::uint64_t length() const { return length_; }

private:
    int fd_;
    std::uint64_t offset_, length_;
};

// A route's answer. The server adds the security headers, the date,
// Content-Length and Connection, and leaves out a header whose value holds a
// control character; to a HEAD request no body is sent, and a Content-Length
// the route gives stays.
struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, the body instead of `body` (its length is the Content-Length).
    std::shared_ptr<const FileBody> file;
};

// The answer still owed to a request that a route has taken. Its handler keeps
// it and answers once, from any thread, when it knows the answer; the
// connection waits meanwhile and the server goes on serving the others. An
// answer owed to a client that has gone is dropped; destroyed unanswered, it
// answers 500.
class PendingAnswer {
public:
    struct State;  // the server's side, opaque
    explicit PendingAnswer(std::shared_ptr<State> state);
    PendingAnswer(PendingAnswer&&) noexcept;
    PendingAnswer& operator=(PendingAnswer&&) noexcept;
    ~PendingAnswer();

    void answer(HttpResponse response);
    // Whether the client closed its connection before the answer (so that the
    // work for it can stop); from any thread.
    bool clientGone() const;
    // Runs `stop` on the server's thread as soon as the client goes (at once
    // when it has gone already), so that the work for it ends then; once. Call
    // on the server's thread.
    void onClientGone(std::function<void()> stop);

private:
    std::shared_ptr<State> state_;
};

// Runs on the server's thread when a request for the route has arrived whole:
// it must not wait, only start the work that will answer.
using RouteHandler = std::function<void(HttpRequest request, PendingAnswer answer)>;

// What a route takes besides its handler.
struct RouteOptions {
    // The longest request body the route takes.
    std::uint64_t bodyLimit = 1024 * 1024;
    // The answer to a longer one, after which the connection closes; without
    // it, the server's own plain 413.
    std::optional<HttpResponse> bodyTooLarge;
    // The form of the answers the server writes itself to the route's
    // requests (an unreadable request, a route that dropped its answer), given
    // the status and a short Chinese message; without it, plain text.
    std::function<HttpResponse(int status, std::string_view message)> ownAnswer;
};

// The server's own plain-text answer of `status` (400, 404, 405, 413, 416,
// 431, 500, 503): a short Chinese message.
HttpResponse plainAnswer(int status);
// The message of that answer, e.g. "请求无法识别。" for 400.
std::string_view ownMessage(int status);

class PageServer {
public:
    // Throws UserError when the table holds no page ("/index.html").
    explicit PageServer(ResourceTable resources, ServerLimits limits = {});
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Requests, of any method, whose path starts with `pathPrefix` go to
    // `handler` instead of the page. Call before run().
    void route(std::string pathPrefix, RouteHandler handler, RouteOptions options = {});

    // The event loop that runs the server, for a route whose handler waits on
    // sockets and timers of its own. `closing` runs on it when the server
    // closes (at the end of run(), or on destruction when it never ran): the
    // handler ends every wait, so that the loop can end, and lets go of every
    // object bound to the loop. Call both before run().
    boost::asio::io_context& eventLoop();
    void onClose(std::function<void()> closing);

    // Binds to host:port; port 0 takes a free port. Returns the bound port.
    // Throws UserError when the address cannot be bound (e.g. the port is in use).
    int bind(const std::string& host, int port);
    // Answers requests until stop(); call once, after bind(). Every connection
    // is closed when it returns. Returns false when the server ended on an
    // error of its own.
    bool run();
    // Ends run(), from any thread, whether run() has started yet or not.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace corvana::host
