#include "host/server/page_server.h"

#define BOOST_BEAST_USE_STD_STRING_VIEW
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "host/resources/page_policy.h"
#include "intake/user_error.h"

namespace corvana::host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view PAGE_PATH = "/index.html";
constexpr std::string_view ASSETS_PREFIX = "/assets/";
// The assets' names carry a hash of their content, so a name never changes
// its bytes; the page itself is checked again on every load.
constexpr std::string_view ASSET_CACHE_CONTROL = "public, max-age=31536000, immutable";
constexpr std::string_view PAGE_CACHE_CONTROL = "no-cache";
constexpr std::string_view ALLOWED_METHODS = "GET, HEAD";
constexpr std::string_view PLAIN_TEXT = "text/plain; charset=utf-8";
// Browsers send a few kilobytes of headers at most; the page takes no body
// (a route says how much it takes).
constexpr std::uint32_t HEADER_LIMIT = 16 * 1024;
constexpr std::uint64_t BODY_LIMIT = RouteOptions{}.bodyLimit;
// How long a closing connection waits for its client to close too.
constexpr std::chrono::seconds LINGER{2};
// How long the server stops accepting when the system has no descriptor left.
constexpr std::chrono::milliseconds ACCEPT_PAUSE{50};
// A file body is read in pieces of this size, one piece ahead of the one being
// sent, by a few threads beside the loop.
constexpr std::size_t FILE_PIECE = 64 * 1024;
constexpr std::size_t FILE_READERS = 2;

using Clock = std::chrono::steady_clock;

std::string_view trimSpaces(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The weight of one Accept-Encoding entry ("br;q=0.5" → 0.5, "br" → 1); an
// unreadable weight counts as 0.
double encodingWeight(std::string_view parameters) {
    double weight = 1.0;
    std::size_t start = 0;
    while (start < parameters.size()) {
        const std::size_t end = std::min(parameters.find(';', start), parameters.size());
        const std::string_view parameter = trimSpaces(parameters.substr(start, end - start));
        if (parameter.size() >= 2 && equalsIgnoringCase(parameter.substr(0, 2), "q=")) {
            const std::string_view value = parameter.substr(2);
            const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), weight);
            if (ec != std::errc() || ptr != value.data() + value.size()) weight = 0.0;
        }
        start = end + 1;
    }
    return weight;
}

// Whether the client takes brotli: "br", or else "*", listed with a weight above 0.
bool acceptsBrotli(std::string_view acceptEncoding) {
    std::optional<bool> brotli, anyEncoding;
    std::size_t start = 0;
    while (start < acceptEncoding.size()) {
        const std::size_t end = std::min(acceptEncoding.find(',', start), acceptEncoding.size());
        const std::string_view entry = acceptEncoding.substr(start, end - start);
        const std::size_t semicolon = std::min(entry.find(';'), entry.size());
        const std::string_view coding = trimSpaces(entry.substr(0, semicolon));
        const bool accepted = encodingWeight(entry.substr(semicolon)) > 0.0;
        if (equalsIgnoringCase(coding, "br")) brotli = accepted;
        if (coding == "*") anyEncoding = accepted;
        start = end + 1;
    }
    return brotli.value_or(anyEncoding.value_or(false));
}

std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

// The headers every response carries.
template <class Body>
void addSecurityHeaders(http::response<Body>& res) {
    res.set("Content-Security-Policy", PAGE_CONTENT_SECURITY_POLICY);
    res.set("X-Content-Type-Options", "nosniff");
}

// `size` bytes of `fd` from `offset` into `into`; false when the file ends
// first or cannot be read.
bool readFully(int fd, char* into, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// A message on its way out with the serializer that writes it.
template <class Body>
struct Outgoing {
    explicit Outgoing(http::response<Body>&& message) : message(std::move(message)) {}
    http::response<Body> message;
    http::response_serializer<Body> serializer{message};
};

http::response<http::string_body> plainTextResponse(http::status status, unsigned version, std::string text) {
    http::response<http::string_body> res(status, version);
    addSecurityHeaders(res);
    res.set(http::field::content_type, PLAIN_TEXT);
    res.body() = std::move(text);
    res.prepare_payload();
    return res;
}

class Session;

struct Route {
    std::string prefix;
    RouteHandler handler;
    RouteOptions options;
};

}  // namespace

struct PendingAnswer::State {
    State(std::weak_ptr<asio::io_context> loop, std::weak_ptr<Session> session)
        : loop(std::move(loop)), session(std::move(session)) {}
    const std::weak_ptr<asio::io_context> loop;  // gone with the server
    const std::weak_ptr<Session> session;
    std::atomic<bool> answered{false};
    std::atomic<bool> clientGone{false};
};

namespace {

struct ServerState {
    ServerState(ResourceTable resources, ServerLimits limits) : resources(resources), limits(limits) {}
    ~ServerState();

    // The page's bytes as they are sent to a client that takes no brotli:
    // decompressed on first use, then kept.
    std::string_view plainBytes(const Resource& resource);
    const Route* routeFor(std::string_view path) const;

    void accept();
    void onAccepted(tcp::socket socket);
    // The connection of `held` (one address's) that gives its place to a new
    // one; none when every one is in the middle of an answer.
    static Session* givingWay(const std::vector<Session*>& held);
    // The threads that read file bodies, started when first needed.
    asio::thread_pool& fileReaders();
    // Closes the listening socket and every connection, and lets their pending
    // work end; on the loop's thread, or once the loop has ended.
    void closeEverything();

    const ResourceTable resources;
    const ServerLimits limits;
    std::vector<Route> routes;
    std::vector<std::function<void()>> closingHooks;
    std::unordered_map<const Resource*, std::string> decompressed;
    // The open connections of each address, and of all.
    std::map<asio::ip::address, std::vector<Session*>> byAddress;
    std::size_t open = 0;
    std::unordered_set<Session*> sessions;

    // Declared before what runs on it, which goes first.
    const std::shared_ptr<asio::io_context> loop = std::make_shared<asio::io_context>(1);
    std::optional<asio::thread_pool> readers;
    tcp::acceptor acceptor{*loop};
    asio::steady_timer acceptPause{*loop};
    std::atomic<bool> stopRequested{false};
    bool failed = false;
};

// One client connection: reads a request (its headers within the header
// deadline), answers it, and reads the next while the client keeps it alive.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(ServerState& server, tcp::socket socket, asio::ip::address client)
        : server_(server), stream_(std::move(socket)), client_(std::move(client)), progressCheck_(*server.loop) {
        server_.sessions.insert(this);
        server_.byAddress[client_].push_back(this);
        ++server_.open;
    }
    ~Session() {
        server_.sessions.erase(this);
        leave();
    }

    void start() {
        beast::error_code ignored;
        stream_.socket().set_option(tcp::no_delay(true), ignored);
        readRequest();
    }

    // Ends the connection at once and frees its place; whatever it still
    // waits for ends with an error.
    void close() {
        if (pending_) pending_->clientGone = true;
        pending_.reset();
        file_.reset();
        closed_ = true;
        progressCheck_.cancel();
        stream_.close();
        leave();
    }

    // How readily the connection gives its place to a new one from its
    // address, 0 for not at all. First one closing after its last answer;
    // then one waiting for a request with no byte of one on its way: a
    // kept-alive connection between requests, or one whose request has come
    // only in part; then a kept-alive connection whose next request is on
    // its way, not yet read (its client, as browsers do, sends it again on a
    // new connection); last a new one that has sent nothing yet. One in the
    // middle of an answer, a new one whose first request is coming, or a
    // closing one whose client still sends (a close would reset the
    // connection and could lose the answer) never gives way.
    int readiness() {
        if (closed_ || (phase_ != Phase::Closing && phase_ != Phase::Waiting)) return 0;
        char byte;
        const bool quiet = ::recv(stream_.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
        if (phase_ == Phase::Closing) return quiet ? 4 : 0;
        const bool begun = parser_->got_some() || buffer_.size() > 0;  // a request came in part
        if (quiet) return answers_ > 0 || begun ? 3 : 1;
        return answers_ > 0 && !begun ? 2 : 0;
    }
    Clock::time_point since() const { return since_; }

    // A route's answer, on the loop's thread.
    void deliver(HttpResponse answer, const std::shared_ptr<PendingAnswer::State>& from) {
        if (pending_ != from) return;  // the client has gone
        pending_.reset();
        beast::error_code ignored;
        stream_.socket().cancel(ignored);  // the watch for a hang-up
        if (answer.file) return sendFile(std::move(answer));
        http::response<http::string_body> res(static_cast<http::status>(answer.status), version_);
        for (auto& [name, value] : answer.headers) res.insert(name, value);
        addSecurityHeaders(res);
        res.keep_alive(keepAlive_);
        if (head_) {
            // A HEAD answer describes its GET without a body: the length the
            // route gave, or else that of the body it would have sent.
            if (res.find(http::field::content_length) == res.end()) res.content_length(answer.body.size());
            return send(std::move(res));
        }
        res.body() = std::move(answer.body);
        res.prepare_payload();
        send(std::move(res));
    }

private:
    // What the connection is doing, for the choice of the one that gives way.
    enum class Phase {
        Waiting,    // for a request, whole or in part
        Answering,  // from a whole request to the end of its answer
        Closing,    // after its last answer
    };

    void enter(Phase phase) {
        phase_ = phase;
        since_ = Clock::now();
    }

    // The place the connection holds among its address's and in all, given
    // back once.
    void leave() {
        if (left_) return;
        left_ = true;
        const auto found = server_.byAddress.find(client_);
        std::erase(found->second, this);
        if (found->second.empty()) server_.byAddress.erase(found);
        --server_.open;
    }

    void readRequest() {
        enter(Phase::Waiting);
        parser_.emplace();
        parser_->header_limit(HEADER_LIMIT);
        // Known once the path is (onHeaders). Not boost::none: a parser of
        // Boost 1.74 takes that as a limit below every length.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        route_ = nullptr;
        stream_.expires_after(server_.limits.headerDeadline);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    self->onHeaders(ec);
                                });
    }

    void onHeaders(beast::error_code ec) {
        if (ec) return refuseRequest(ec);
        route_ = server_.routeFor(pathOf(parser_->get().target()));
        const std::uint64_t bodyLimit = route_ ? route_->options.bodyLimit : BODY_LIMIT;
        const auto contentLength = parser_->content_length();
        if (contentLength && *contentLength > bodyLimit) return refuseRequest(http::error::body_limit);
        parser_->body_limit(bodyLimit);  // for a body sent in chunks
        if (parser_->is_done()) return onRequest();
        stream_.expires_after(server_.limits.bodyDeadline);
        http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->refuseRequest(ec);
            self->onRequest();
        });
    }

    // A request that cannot be read: the connection closes, after a word on
    // why when the client is still listening.
    void refuseRequest(beast::error_code ec) {
        if (ec == http::error::header_limit) {
            return sendRefusal(http::status::request_header_fields_too_large, "431 Request Header Fields Too Large\n");
        }
        if (ec == http::error::body_limit) {
            if (route_ && route_->options.bodyTooLarge) return sendRouteRefusal(*route_->options.bodyTooLarge);
            return sendRefusal(http::status::payload_too_large, "413 Payload Too Large\n");
        }
        const bool unreadable = ec.category() == http::make_error_code(http::error::bad_method).category() &&
                                ec != http::error::end_of_stream && ec != http::error::partial_message;
        if (unreadable) return sendRefusal(http::status::bad_request, "400 Bad Request\n");
        close();  // end of stream, deadline passed, connection reset, server stopping
    }

    void sendRefusal(http::status status, std::string text) {
        auto res = plainTextResponse(status, 11, std::move(text));
        res.keep_alive(false);
        send(std::move(res));
    }

    void sendRouteRefusal(const HttpResponse& refusal) {
        http::response<http::string_body> res(static_cast<http::status>(refusal.status), 11);
        for (const auto& [name, value] : refusal.headers) res.insert(name, value);
        addSecurityHeaders(res);
        res.body() = refusal.body;
        res.keep_alive(false);
        res.prepare_payload();
        send(std::move(res));
    }

    void onRequest() {
        enter(Phase::Answering);
        auto& req = parser_->get();
        version_ = req.version();
        keepAlive_ = req.keep_alive();
        head_ = req.method() == http::verb::head;
        if (route_) return handOver(route_->handler, req);
        if (req.method() != http::verb::get && req.method() != http::verb::head) {
            auto res = plainTextResponse(http::status::method_not_allowed, version_, "405 Method Not Allowed\n");
            res.set(http::field::allow, ALLOWED_METHODS);
            res.keep_alive(keepAlive_);
            return send(std::move(res));
        }
        const Resource& resource = *findResource(server_.resources, req.target());
        const bool brotli = acceptsBrotli(req[http::field::accept_encoding]);
        std::string_view bytes(reinterpret_cast<const char*>(resource.brotli.data()), resource.brotli.size());
        if (!brotli) {
            try {
                bytes = server_.plainBytes(resource);
            } catch (const std::exception&) {  // a damaged table
                return send(plainTextResponse(http::status::internal_server_error, version_,
                                              "500 Internal Server Error\n"));
            }
        }
        if (req.method() == http::verb::head) {
            http::response<http::empty_body> res(http::status::ok, version_);
            describe(res, resource, brotli);
            res.content_length(bytes.size());
            return send(std::move(res));
        }
        http::response<http::span_body<const char>> res(http::status::ok, version_);
        describe(res, resource, brotli);
        res.body() = beast::span<const char>(bytes.data(), bytes.size());
        res.prepare_payload();
        send(std::move(res));
    }

    template <class Body>
    void describe(http::response<Body>& res, const Resource& resource, bool brotli) const {
        addSecurityHeaders(res);
        res.set(http::field::cache_control,
                resource.path.starts_with(ASSETS_PREFIX) ? ASSET_CACHE_CONTROL : PAGE_CACHE_CONTROL);
        res.set(http::field::vary, "Accept-Encoding");
        res.set(http::field::content_type, resource.mediaType);
        if (brotli) res.set(http::field::content_encoding, "br");
        res.keep_alive(keepAlive_);
    }

    // The request goes to its route; the connection waits for the answer with
    // no deadline of its own, watching only for the client to hang up.
    void handOver(const RouteHandler& handler, http::request<http::string_body>& req) {
        HttpRequest request{std::string(req.method_string()), std::string(req.target()), {}, std::move(req.body())};
        for (const auto& field : req) request.headers.emplace_back(field.name_string(), field.value());
        pending_ = std::make_shared<PendingAnswer::State>(server_.loop, weak_from_this());
        stream_.expires_never();
        watchForHangUp();
        try {
            handler(std::move(request), PendingAnswer(pending_));
        } catch (...) {
            // The answer, destroyed unanswered, has answered 500.
        }
    }

    void watchForHangUp() {
        stream_.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            if (ec || !self->pending_) return;  // the answer came, or the server is closing
            char byte;
            const ssize_t n = ::recv(self->stream_.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n > 0) return;  // the client's next request: read after the answer
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return self->watchForHangUp();
            self->close();
        });
    }

    // Sends a message as fast as the client takes it; the connection closes
    // when the client takes nothing for the progress deadline.
    template <class Body>
    void send(http::response<Body>&& response) {
        if (phase_ != Phase::Answering) enter(Phase::Answering);  // a refusal of a request not read whole
        stream_.expires_never();
        watchProgress();
        writeSome(std::make_shared<Outgoing<Body>>(std::move(response)));
    }

    // What the client has taken of this connection's answers: what was
    // written, less what still waits in the system's send queue. Writes
    // alone would not tell: with a large send queue, the system lets the
    // server write again only once much of it has gone, which on a slow line
    // can take longer than the deadline while bytes keep moving.
    std::uint64_t takenByClient() {
        int queued = 0;
        if (::ioctl(stream_.socket().native_handle(), TIOCOUTQ, &queued) != 0) queued = 0;
        return written_ - static_cast<std::uint64_t>(std::max(queued, 0));
    }

    void watchProgress() {
        takenAtCheck_ = takenByClient();
        progressCheck_.expires_after(server_.limits.progressDeadline);
        progressCheck_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->closed_ || self->phase_ != Phase::Answering) return;
            if (self->takenByClient() == self->takenAtCheck_) return self->close();
            self->watchProgress();
        });
    }

    template <class Body>
    void writeSome(const std::shared_ptr<Outgoing<Body>>& out) {
        http::async_write_some(stream_, out->serializer,
                               [self = shared_from_this(), out](beast::error_code ec, std::size_t n) {
                                   if (ec) return self->close();
                                   self->written_ += n;
                                   if (!out->serializer.is_done()) return self->writeSome(out);
                                   const bool last = out->message.need_eof();
                                   if (self->file_ && !self->file_->started) return self->startFileBody(last);
                                   self->answered(last);
                               });
    }

    // The answer has gone out: the next request, or the end.
    void answered(bool last) {
        ++answers_;
        progressCheck_.cancel();
        if (last) return closeAfterAnswer();
        readRequest();
    }

    // ---- a file body: its header first, then its pieces, each read while
    // the one before it is sent ----

    struct FileSend {
        explicit FileSend(std::shared_ptr<const FileBody> body)
            : body(std::move(body)), readAt(this->body->offset()), end(this->body->offset() + this->body->length()) {}
        std::shared_ptr<const FileBody> body;
        std::uint64_t readAt, end;  // the part still to be read
        std::shared_ptr<std::string> ahead;  // read, waiting to be sent
        std::shared_ptr<std::string> piece;  // being sent
        std::size_t written = 0;             // of `piece`
        bool reading = false, writing = false, started = false, last = false;
    };

    void sendFile(HttpResponse answer) {
        http::response<http::empty_body> res(static_cast<http::status>(answer.status), version_);
        for (auto& [name, value] : answer.headers) res.insert(name, value);
        addSecurityHeaders(res);
        res.keep_alive(keepAlive_);
        res.content_length(answer.file->length());
        if (!head_ && answer.file->length() > 0) {
            file_.emplace(std::move(answer.file));
            readAhead();
        }
        send(std::move(res));
    }

    void startFileBody(bool last) {
        file_->started = true;
        file_->last = last;
        sendPiece();
    }

    void readAhead() {
        FileSend& file = *file_;
        if (file.reading || file.ahead || file.readAt >= file.end) return;
        file.reading = true;
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(FILE_PIECE, file.end - file.readAt));
        asio::post(server_.fileReaders(), [self = shared_from_this(), body = file.body, at = file.readAt, size]() mutable {
            auto piece = std::make_shared<std::string>(size, '\0');
            const bool whole = readFully(body->fd(), piece->data(), size, at);
            // The session goes back to the loop with the piece: its last owner
            // must never be this thread.
            asio::io_context& loop = *self->server_.loop;
            asio::post(loop, [self = std::move(self), piece, whole] { self->onPiece(piece, whole); });
        });
    }

    void onPiece(const std::shared_ptr<std::string>& piece, bool whole) {
        if (closed_ || !file_) return;
        FileSend& file = *file_;
        file.reading = false;
        if (!whole) return close();  // the file was cut short or cannot be read
        file.readAt += piece->size();
        file.ahead = piece;
        if (file.started && !file.writing) sendPiece();
    }

    // Sends the piece read ahead, and reads the next meanwhile; ends the
    // answer when every piece has gone.
    void sendPiece() {
        FileSend& file = *file_;
        if (file.ahead) {
            file.piece = std::move(file.ahead);
            file.written = 0;
            file.writing = true;
            readAhead();
            return writePiece();
        }
        if (file.reading) return;  // the next piece is on its way
        const bool last = file.last;
        file_.reset();
        answered(last);
    }

    void writePiece() {
        FileSend& file = *file_;
        stream_.async_write_some(
            asio::buffer(file.piece->data() + file.written, file.piece->size() - file.written),
            [self = shared_from_this(), piece = file.piece](beast::error_code ec, std::size_t n) {
                if (ec || !self->file_) return self->close();
                self->written_ += n;
                FileSend& file = *self->file_;
                file.written += n;
                if (file.written < piece->size()) return self->writePiece();
                file.writing = false;
                self->sendPiece();
            });
    }

    // Ends the connection after the last answer. The server stops sending and
    // reads what the client still sends until it closes too, for a while: a
    // socket closed with unread bytes would reset the connection, and the
    // client could lose the answer.
    void closeAfterAnswer() {
        enter(Phase::Closing);
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(LINGER);
        discardUntilClosed();
    }

    void discardUntilClosed() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (!ec) self->discardUntilClosed();  // else the client closed, or the time is up
        });
    }

    ServerState& server_;
    beast::tcp_stream stream_;
    const asio::ip::address client_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    const Route* route_ = nullptr;  // the route of the request being read, if it has one
    unsigned version_ = 11;
    bool keepAlive_ = true;
    bool head_ = false;
    std::shared_ptr<PendingAnswer::State> pending_;  // while a route owes the answer
    std::optional<FileSend> file_;                   // while a file body goes out
    Phase phase_ = Phase::Waiting;
    Clock::time_point since_ = Clock::now();  // of the phase
    asio::steady_timer progressCheck_;  // while an answer goes out
    std::uint64_t written_ = 0;         // to the connection
    std::uint64_t takenAtCheck_ = 0;    // by the client, at the last check
    int answers_ = 0;                   // given on this connection
    bool closed_ = false;
    bool left_ = false;  // its place given back
};

}  // namespace

struct PageServer::Impl : ServerState {
    using ServerState::ServerState;
};

// ---- the answer a route owes ----

PendingAnswer::PendingAnswer(std::shared_ptr<State> state) : state_(std::move(state)) {}
PendingAnswer::PendingAnswer(PendingAnswer&&) noexcept = default;

PendingAnswer& PendingAnswer::operator=(PendingAnswer&& other) noexcept {
    if (this != &other) {
        PendingAnswer unanswered(std::move(*this));
        state_ = std::move(other.state_);
    }
    return *this;
}

PendingAnswer::~PendingAnswer() {
    if (state_ && !state_->answered) {
        answer({500, {{"Content-Type", std::string(PLAIN_TEXT)}}, "500 Internal Server Error\n"});
    }
}

void PendingAnswer::answer(HttpResponse response) {
    if (!state_ || state_->answered.exchange(true)) return;
    const std::shared_ptr<asio::io_context> loop = state_->loop.lock();
    if (!loop) return;
    asio::post(*loop, [state = state_, response = std::move(response)]() mutable {
        if (auto session = state->session.lock()) session->deliver(std::move(response), state);
    });
}

bool PendingAnswer::clientGone() const { return state_ && state_->clientGone; }

FileBody::~FileBody() { ::close(fd_); }

std::string_view HttpRequest::header(std::string_view name) const {
    for (const auto& [n, value] : headers) {
        if (equalsIgnoringCase(n, name)) return value;
    }
    return {};
}

// ---- the server ----

std::string_view ServerState::plainBytes(const Resource& resource) {
    auto found = decompressed.find(&resource);
    if (found == decompressed.end()) found = decompressed.emplace(&resource, decompress(resource)).first;
    return found->second;
}

const Route* ServerState::routeFor(std::string_view path) const {
    for (const Route& route : routes) {
        if (path.starts_with(route.prefix)) return &route;
    }
    return nullptr;
}

void ServerState::accept() {
    acceptor.async_accept(*loop, [this](beast::error_code ec, tcp::socket socket) {
        if (!ec) {
            onAccepted(std::move(socket));
            return accept();
        }
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
            ec == asio::error::no_memory || ec.value() == ENFILE) {
            // Out of descriptors: the connections that end free some.
            acceptPause.expires_after(ACCEPT_PAUSE);
            acceptPause.async_wait([this](beast::error_code ec) {
                if (!ec) accept();
            });
            return;
        }
        if (ec == asio::error::connection_aborted) return accept();
        failed = true;
        loop->stop();
    });
}

// A connection beyond its address's cap takes the place of one that gives
// way, or is closed when none does; beyond the cap in all it is closed.
void ServerState::onAccepted(tcp::socket socket) {
    beast::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec || open >= limits.connections) return;  // the socket closes here
    if (const auto held = byAddress.find(remote.address());
        held != byAddress.end() && held->second.size() >= limits.connectionsPerAddress) {
        Session* leaving = givingWay(held->second);
        if (leaving == nullptr) return;
        leaving->close();
    }
    std::make_shared<Session>(*this, std::move(socket), remote.address())->start();
}

Session* ServerState::givingWay(const std::vector<Session*>& held) {
    Session* leaving = nullptr;
    int best = 0;
    for (Session* session : held) {
        const int readiness = session->readiness();
        if (readiness > best || (readiness == best && readiness > 0 && session->since() < leaving->since())) {
            leaving = session;
            best = readiness;
        }
    }
    return leaving;
}

asio::thread_pool& ServerState::fileReaders() {
    if (!readers) readers.emplace(FILE_READERS);
    return *readers;
}

void ServerState::closeEverything() {
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptPause.cancel();
    // Closing ends each session's pending work, which ends the session.
    for (Session* session : std::vector<Session*>(sessions.begin(), sessions.end())) session->close();
    // The routes' own waits end, once.
    for (const auto& closing : std::exchange(closingHooks, {})) closing();
    // The pieces being read are handed to the loop, which drops them.
    if (readers) {
        readers->join();
        readers.reset();
    }
    loop->restart();
    loop->run();
}

ServerState::~ServerState() { closeEverything(); }

PageServer::PageServer(ResourceTable resources, ServerLimits limits)
    : impl_(std::make_unique<Impl>(resources, limits)) {
    if (findResource(resources, PAGE_PATH) == nullptr) {
        throw UserError("程序中没有编入页面（index.html）：请先构建页面，再重新编译 corvana-report。");
    }
}

PageServer::~PageServer() = default;

void PageServer::route(std::string pathPrefix, RouteHandler handler, RouteOptions options) {
    impl_->routes.push_back({std::move(pathPrefix), std::move(handler), std::move(options)});
}

asio::io_context& PageServer::eventLoop() { return *impl_->loop; }

void PageServer::onClose(std::function<void()> closing) { impl_->closingHooks.push_back(std::move(closing)); }

int PageServer::bind(const std::string& host, int port) {
    const std::string refusal = "无法在 " + host + ":" + std::to_string(port) + " 上启动服务：地址无效或端口已被占用。";
    if (port < 0 || port > 65535) throw UserError(refusal);
    beast::error_code ec;
    tcp::resolver resolver(*impl_->loop);
    const auto endpoints =
        resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec) throw UserError(refusal);
    tcp::acceptor& acceptor = impl_->acceptor;
    for (const auto& entry : endpoints) {
        acceptor.close(ec);
        acceptor.open(entry.endpoint().protocol(), ec);
        // SO_REUSEADDR lets the server start again at once on the port it just
        // left; on Linux it never lets two servers listen on one port.
        if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec) acceptor.bind(entry.endpoint(), ec);
        if (!ec) acceptor.listen(tcp::socket::max_listen_connections, ec);
        if (!ec) return acceptor.local_endpoint().port();
    }
    impl_->acceptor.close(ec);
    throw UserError(refusal);
}

bool PageServer::run() {
    bool ok = impl_->acceptor.is_open() || impl_->stopRequested;  // unbound, it cannot serve
    if (!impl_->stopRequested && ok) {
        impl_->accept();
        try {
            impl_->loop->run();
        } catch (const std::exception&) {
            ok = false;
        }
    }
    impl_->closeEverything();
    return ok && !impl_->failed;
}

void PageServer::stop() {
    impl_->stopRequested = true;
    impl_->loop->stop();  // makes a run() that has not started yet return at once
}

}  // namespace corvana::host
