// The page server: its routes, its listening socket and the accepting of
// newcomers, and the answer a route owes. A connection's reading and writing
// is connection.cpp's; the places connections take, connection_places.cpp's.
#include "host/server/page_server.h"

#include <unistd.h>

#include <boost/asio/post.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>

#include "host/server/connection.h"
#include "intake/user_error.h"

namespace corvana::host {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view PAGE_PATH = "/index.html";
constexpr std::string_view PLAIN_TEXT = "text/plain; charset=utf-8";
// How long the server stops accepting when the system has no descriptor left.
constexpr std::chrono::milliseconds ACCEPT_PAUSE{50};
// How often a newcomer beyond the cap in all looks for a connection that
// gives way.
constexpr std::chrono::milliseconds PLACE_LOOK{20};
// Threads that read file bodies beside the loop.
constexpr std::size_t FILE_READERS = 2;

}  // namespace

struct PageServer::Impl : ServerState {
    using ServerState::ServerState;
};

std::string_view ownMessage(int status) {
    switch (status) {
        case 400: return "请求无法识别。";
        case 404: return "没有这个文件。";
        case 405: return "不支持这种请求方法。";
        case 413: return "请求内容过大。";
        case 416: return "请求的范围超出了文件。";
        case 431: return "请求头过大。";
        case 500: return "服务器内部错误。";
        case 503: return "服务器繁忙，请稍后再试。";
        default: return "请求未能完成。";
    }
}

HttpResponse plainAnswer(int status) {
    return {status, {{"Content-Type", std::string(PLAIN_TEXT)}}, std::string(ownMessage(status)) + "\n"};
}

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
        const Route* route = state_->route;
        answer(route && route->options.ownAnswer ? route->options.ownAnswer(500, ownMessage(500)) : plainAnswer(500));
    }
}

void PendingAnswer::answer(HttpResponse response) {
    if (!state_ || state_->answered.exchange(true)) return;
    const std::shared_ptr<asio::io_context> loop = state_->loop.lock();
    if (!loop) return;
    asio::post(*loop, [state = state_, response = std::move(response)]() mutable {
        if (auto connection = state->connection.lock()) connection->deliver(std::move(response), state);
    });
}

bool PendingAnswer::clientGone() const { return state_ && state_->clientGone; }

void PendingAnswer::onClientGone(std::function<void()> stop) {
    if (!state_) return;
    if (state_->clientGone) return stop();
    state_->onGone = std::move(stop);
}

FileBody::~FileBody() { ::close(fd_); }

std::string_view HttpRequest::header(std::string_view name) const {
    for (const auto& [n, value] : headers) {
        const bool same = std::equal(n.begin(), n.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        if (same) return value;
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
    if (connectionsInAll() >= limits.connections) return awaitPlace();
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

void ServerState::awaitPlace() {
    acceptor.async_wait(tcp::acceptor::wait_read, [this](beast::error_code ec) {
        if (ec) return;  // closing
        awaitingPlace = true;
        if (connectionsInAll() < limits.connections || makeRoom(nullptr)) {
            awaitingPlace = false;
            return accept();
        }
        acceptPause.expires_after(PLACE_LOOK);
        acceptPause.async_wait([this](beast::error_code ec) {
            if (!ec) awaitPlace();
        });
    });
}

asio::thread_pool& ServerState::fileReaders() {
    if (!readers) readers.emplace(FILE_READERS);
    return *readers;
}

void ServerState::closeEverything() {
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptPause.cancel();
    waiting.clear();  // closed unread
    // Closing ends each connection's pending work, which ends the connection.
    for (Connection* connection : std::vector<Connection*>(connections.begin(), connections.end())) connection->close();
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
