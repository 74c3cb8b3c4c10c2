#include "host/server/connection.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <limits>

#include "host/server/http_negotiation.h"
#include "host/server/tcp_progress.h"

namespace corvana::host {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view ASSETS_PREFIX = "/assets/";
// The assets' names carry a hash of their content, so a name never changes
// its bytes; the page itself is checked again on every load.
constexpr std::string_view ASSET_CACHE_CONTROL = "public, max-age=31536000, immutable";
constexpr std::string_view PAGE_CACHE_CONTROL = "no-cache";
constexpr std::string_view ALLOWED_METHODS = "GET, HEAD";
// Browsers send a few kilobytes of headers at most; the page takes no body
// (a route says how much it takes).
constexpr std::uint32_t HEADER_LIMIT = 16 * 1024;
const std::uint64_t BODY_LIMIT = RouteOptions{}.bodyLimit;
// How long a closing connection waits for its client to close too.
constexpr std::chrono::seconds LINGER{2};
// What a client may send ahead while a route owes its answer: its next
// requests, kept in order for after the answer. Beyond it the client waits.
constexpr std::size_t READ_AHEAD_LIMIT = 64 * 1024;
constexpr std::string_view CONTINUE = "HTTP/1.1 100 Continue\r\n\r\n";

std::string_view pathOf(std::string_view target) { return target.substr(0, target.find('?')); }

template <class Body>
void describe(http::response<Body>& res, const Resource& resource, bool brotli, bool keepAlive) {
    addCommonHeaders(res);
    res.set(http::field::cache_control,
            resource.path.starts_with(ASSETS_PREFIX) ? ASSET_CACHE_CONTROL : PAGE_CACHE_CONTROL);
    res.set(http::field::vary, "Accept-Encoding");
    res.set(http::field::content_type, resource.mediaType);
    if (brotli) res.set(http::field::content_encoding, "br");
    res.keep_alive(keepAlive);
}

}  // namespace

// A message on its way out with the serializer that writes it.
template <class Body>
struct Outgoing {
    explicit Outgoing(http::response<Body>&& message) : message(std::move(message)) {}
    http::response<Body> message;
    http::response_serializer<Body> serializer{message};
};

std::chrono::milliseconds progressSampling(const ServerLimits& limits) {
    return std::clamp<std::chrono::milliseconds>(limits.progressDeadline / 4, 10ms, 1000ms);
}

Connection::Connection(ServerState& server, tcp::socket socket, asio::ip::address client)
    : server_(server), stream_(std::move(socket)), client_(std::move(client)), progressCheck_(*server.loop) {
    server_.connections.insert(this);
    server_.byAddress[client_].push_back(this);
    ++server_.open;
}

Connection::~Connection() {
    server_.connections.erase(this);
    leave();
}

void Connection::start() {
    beast::error_code ignored;
    stream_.socket().set_option(tcp::no_delay(true), ignored);
    readRequest();
}

void Connection::close() {
    if (closed_) return;
    closed_ = true;
    const std::shared_ptr<Connection> keep = std::move(self_);  // until the end of this call
    if (pending_) {
        pending_->clientGone = true;
        if (auto stop = std::exchange(pending_->onGone, {})) stop();
    }
    pending_.reset();
    file_.reset();
    progressCheck_.cancel();
    int queued = 0;
    if (phase_ == Phase::Answering && ::ioctl(stream_.socket().native_handle(), TIOCOUTQ, &queued) == 0 && queued > 0) {
        // What the client has not taken is dropped with a reset, rather than
        // left to the system to deliver to a client that takes nothing.
        beast::error_code ignored;
        stream_.socket().set_option(asio::socket_base::linger(true, 0), ignored);
    }
    stream_.close();
    leave();
}

void Connection::enter(Phase phase) {
    phase_ = phase;
    since_ = Clock::now();
}

void Connection::leave() {
    if (left_) return;
    left_ = true;
    const auto found = server_.byAddress.find(client_);
    std::erase(found->second, this);
    if (found->second.empty()) server_.byAddress.erase(found);
    --server_.open;
    server_.offerPlaces();
}

// ---- reading a request ----

void Connection::readRequest() {
    enter(Phase::Waiting);
    newParser();
    route_ = nullptr;
    version_ = 11;
    head_ = false;
    stream_.expires_after(server_.limits.headerDeadline);
    skipEmptyLines();
}

void Connection::newParser() {
    parser_.emplace();
    parser_->header_limit(HEADER_LIMIT);
    // Known once the path is (onHeaders). Not boost::none: a parser of
    // Boost 1.74 takes that as a limit below every length.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
}

// Empty lines before a request are passed over, as a client may send one
// after a request's body: those already read here, the others when the
// parser stumbles on them (onHeaders).
void Connection::skipEmptyLines() {
    const auto data = buffer_.data();
    const std::string_view bytes(static_cast<const char*>(data.data()), data.size());
    std::size_t empty = 0;
    while (empty < bytes.size()) {
        if (bytes[empty] == '\n') {
            empty += 1;
        } else if (bytes.substr(empty, 2) == "\r\n") {
            empty += 2;
        } else {
            break;
        }
    }
    buffer_.consume(empty);
    readHeaders();
}

void Connection::readHeaders() {
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHeaders(ec); });
}

void Connection::onHeaders(beast::error_code ec) {
    const char first = buffer_.size() > 0 ? *static_cast<const char*>(buffer_.data().data()) : '\0';
    if (ec == http::error::bad_method && (first == '\r' || first == '\n')) {
        newParser();  // an empty line came before the request
        return skipEmptyLines();
    }
    if (ec) return refuseRequest(ec);
    const auto& req = parser_->get();
    version_ = req.version();
    head_ = req.method() == http::verb::head;
    keepAlive_ = req.keep_alive();
    route_ = server_.routeFor(pathOf(originForm(req.target())));
    if (!readableHeaders(req)) return sendOwn(400, true);
    const std::uint64_t bodyLimit = route_ ? route_->options.bodyLimit : BODY_LIMIT;
    const auto contentLength = parser_->content_length();
    if (contentLength && *contentLength > bodyLimit) return refuseRequest(http::error::body_limit);
    parser_->body_limit(bodyLimit);  // for a body sent in chunks
    if (parser_->is_done()) return onRequest();
    stream_.expires_after(server_.limits.bodyDeadline);
    if (expectsContinue(req)) return sendContinue();
    readBody();
}

// The client waits for a word before it sends the body.
void Connection::sendContinue() {
    asio::async_write(stream_, asio::buffer(CONTINUE.data(), CONTINUE.size()),
                      [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                          if (ec) return self->close();
                          self->written_ += n;
                          self->readBody();
                      });
}

void Connection::readBody() {
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->refuseRequest(ec);
        self->onRequest();
    });
}

// A request that cannot be read: the connection closes, after a word on
// why when the client is still listening.
void Connection::refuseRequest(beast::error_code ec) {
    if (ec == http::error::header_limit) {
        // The request line is read before the headers that are too large.
        route_ = server_.routeFor(pathOf(originForm(parser_->get().target())));
        return sendOwn(431, true);
    }
    if (ec == http::error::body_limit) {
        if (route_ && route_->options.bodyTooLarge) {
            keepAlive_ = false;
            return sendAnswer(*route_->options.bodyTooLarge);
        }
        return sendOwn(413, true);
    }
    const bool unreadable = ec.category() == http::make_error_code(http::error::bad_method).category() &&
                            ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (unreadable) return sendOwn(400, true);
    close();  // end of stream, deadline passed, connection reset, server stopping
}

void Connection::onRequest() {
    enter(Phase::Answering);
    auto& req = parser_->get();
    if (route_) return handOver(route_->handler, req);
    if (req.method() != http::verb::get && req.method() != http::verb::head) {
        HttpResponse refusal = plainAnswer(405);
        refusal.headers.emplace_back("Allow", ALLOWED_METHODS);
        return sendAnswer(std::move(refusal));
    }
    answerFromPage(req);
}

void Connection::answerFromPage(const http::request<http::string_body>& req) {
    const Resource& resource = *findResource(server_.resources, originForm(req.target()));
    const bool brotli = acceptsBrotli(req[http::field::accept_encoding]);
    std::string_view bytes(reinterpret_cast<const char*>(resource.brotli.data()), resource.brotli.size());
    if (!brotli) {
        try {
            bytes = server_.plainBytes(resource);
        } catch (const std::exception&) {  // a damaged table
            return sendOwn(500, false);
        }
    }
    if (head_) {
        http::response<http::empty_body> res(http::status::ok, version_);
        describe(res, resource, brotli, keepAlive_);
        res.content_length(bytes.size());
        return send(std::move(res));
    }
    http::response<http::span_body<const char>> res(http::status::ok, version_);
    describe(res, resource, brotli, keepAlive_);
    res.body() = beast::span<const char>(bytes.data(), bytes.size());
    res.prepare_payload();
    send(std::move(res));
}

// The request goes to its route; the connection waits for the answer with
// no deadline of its own, watching only for the client to hang up.
void Connection::handOver(const RouteHandler& handler, http::request<http::string_body>& req) {
    HttpRequest request{std::string(req.method_string()), std::string(originForm(req.target())), {},
                        std::move(req.body()), client_.to_string()};
    for (const auto& field : req) request.headers.emplace_back(field.name_string(), field.value());
    pending_ = std::make_shared<PendingAnswer::State>(server_.loop, weak_from_this(), route_);
    self_ = shared_from_this();
    stream_.expires_never();
    watchForHangUp();
    try {
        handler(std::move(request), PendingAnswer(pending_));
    } catch (...) {
        // The answer, destroyed unanswered, has answered 500.
    }
}

// What the client sends meanwhile is its next requests, read ahead into the
// buffer in order; the end of the stream or a reset is its hang-up.
void Connection::watchForHangUp() {
    if (buffer_.size() >= READ_AHEAD_LIMIT) return;  // the rest waits for the answer
    stream_.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
        if (ec || !self->pending_) return;  // the answer came, or the server is closing
        const auto room = self->buffer_.prepare(4096);
        const ssize_t n = ::recv(self->stream_.socket().native_handle(), room.data(), room.size(), MSG_DONTWAIT);
        if (n > 0) {
            self->buffer_.commit(static_cast<std::size_t>(n));
            return self->watchForHangUp();
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return self->watchForHangUp();
        self->close();
    });
}

// ---- writing an answer ----

void Connection::deliver(HttpResponse answer, const std::shared_ptr<PendingAnswer::State>& from) {
    if (pending_ != from) return;  // the client has gone
    pending_.reset();
    const std::shared_ptr<Connection> keep = std::move(self_);  // the writes hold it from here
    beast::error_code ignored;
    stream_.socket().cancel(ignored);  // the watch for a hang-up
    sendAnswer(std::move(answer));
}

void Connection::sendOwn(int status, bool refusal) {
    if (refusal) keepAlive_ = false;
    const std::string_view message = ownMessage(status);
    sendAnswer(route_ && route_->options.ownAnswer ? route_->options.ownAnswer(status, message) : plainAnswer(status));
}

void Connection::sendAnswer(HttpResponse answer) {
    if (answer.file) return sendFile(std::move(answer));
    http::response<http::string_body> res(static_cast<http::status>(answer.status), version_);
    for (auto& [name, value] : answer.headers) {
        if (sendableHeaderValue(value)) res.insert(name, value);
    }
    addCommonHeaders(res);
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

void Connection::sendFile(HttpResponse answer) {
    http::response<http::empty_body> res(static_cast<http::status>(answer.status), version_);
    for (auto& [name, value] : answer.headers) {
        if (sendableHeaderValue(value)) res.insert(name, value);
    }
    addCommonHeaders(res);
    res.keep_alive(keepAlive_);
    res.content_length(answer.file->length());
    if (!head_ && answer.file->length() > 0) {
        file_ = std::make_unique<FileSend>(std::move(answer.file));
        readAhead();
    }
    send(std::move(res));
}

// Sends a message as fast as the client takes it; the connection closes when
// the client takes nothing for the progress deadline. When a newcomer waits
// for the place, the answer says that the connection closes after it.
template <class Body>
void Connection::send(http::response<Body>&& response) {
    if (phase_ != Phase::Answering) enter(Phase::Answering);  // a refusal of a request not read whole
    if (response.keep_alive() && server_.placeWanted(client_)) response.keep_alive(false);
    stream_.expires_never();
    takenAtSample_ = takenByClient();
    lastTaken_ = Clock::now();
    watchProgress();
    writeSome(std::make_shared<Outgoing<Body>>(std::move(response)));
}

// What the client has taken of this connection's answers: the bytes its
// system has acknowledged, or else what was written less what still waits in
// the send queue (which a write under way blurs). Writes alone would not
// tell: with a large send queue, the system lets the server write again only
// once much of it has gone, which on a slow line can take longer than the
// deadline while bytes keep moving.
std::uint64_t Connection::takenByClient() {
    const int fd = stream_.socket().native_handle();
    if (const std::optional<std::uint64_t> acknowledged = bytesAcknowledged(fd)) return *acknowledged;
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0) queued = 0;
    return written_ - std::min(written_, static_cast<std::uint64_t>(std::max(queued, 0)));
}

void Connection::sampleProgress() {
    const std::uint64_t taken = takenByClient();
    if (taken == takenAtSample_) return;
    takenAtSample_ = taken;
    lastTaken_ = Clock::now();
}

// The deadline counts from the last byte the client took, looked at a few
// times within it; an answer whose client stops taking may also give its
// place to a newcomer meanwhile.
void Connection::watchProgress() {
    progressCheck_.expires_after(progressSampling(server_.limits));
    progressCheck_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || self->closed_ || self->phase_ != Phase::Answering) return;
        self->sampleProgress();
        const auto still = Clock::now() - self->lastTaken_;
        if (still >= self->server_.limits.progressDeadline) return self->close();
        if (still >= progressSampling(self->server_.limits)) self->server_.offerPlaces();
        self->watchProgress();
    });
}

template <class Body>
void Connection::writeSome(const std::shared_ptr<Outgoing<Body>>& out) {
    http::async_write_some(stream_, out->serializer, [self = shared_from_this(), out](beast::error_code ec, std::size_t n) {
        if (ec) return self->close();
        self->written_ += n;
        if (!out->serializer.is_done()) return self->writeSome(out);
        const bool last = out->message.need_eof();
        if (self->file_ && !self->file_->started) return self->startFileBody(last);
        self->answered(last);
    });
}

// The answer has gone out: the next request, or the end.
void Connection::answered(bool last) {
    ++answers_;
    progressCheck_.cancel();
    if (last) return closeAfterAnswer();
    readRequest();
    server_.offerPlaces();  // idle now, it may give way
}

// Ends the connection after the last answer. The server stops sending and
// reads what the client still sends until it closes too, for a while: a
// socket closed with unread bytes would reset the connection, and the client
// could lose the answer.
void Connection::closeAfterAnswer() {
    enter(Phase::Closing);
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(LINGER);
    discardUntilClosed();
    server_.offerPlaces();
}

void Connection::discardUntilClosed() {
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (!ec) self->discardUntilClosed();  // else the client closed, or the time is up
    });
}

}  // namespace corvana::host
