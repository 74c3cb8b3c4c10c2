#include "host/page_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <optional>
#include <thread>

#include "intake/user_error.h"

namespace corvana::host {

namespace {

constexpr std::string_view PAGE_PATH = "/index.html";
constexpr std::string_view ASSETS_PREFIX = "/assets/";
// The assets' names carry a hash of their content, so a name never changes
// its bytes; the page itself is checked again on every load.
constexpr std::string_view ASSET_CACHE_CONTROL = "public, max-age=31536000, immutable";
constexpr std::string_view PAGE_CACHE_CONTROL = "no-cache";
constexpr std::string_view ALLOWED_METHODS = "GET, HEAD";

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

// Hands bytes to the response with their exact length. Bytes given this way
// are sent as they are: the HTTP library compresses only a plain body.
void setBody(httplib::Response& res, std::string_view mediaType, std::string_view bytes,
             std::shared_ptr<const std::string> owner) {
    if (bytes.empty()) {
        res.set_content("", std::string(mediaType));
        return;
    }
    res.set_content_provider(bytes.size(), std::string(mediaType),
                             [bytes, owner](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(bytes.data() + offset, length);
                             });
}

void answer(ResourceTable resources, const httplib::Request& req, httplib::Response& res) {
    if (req.method != "GET" && req.method != "HEAD") {
        res.status = 405;
        res.set_header("Allow", std::string(ALLOWED_METHODS));
        res.set_content("405 Method Not Allowed\n", "text/plain; charset=utf-8");
        return;
    }
    const Resource& resource = *findResource(resources, req.path);
    res.status = 200;
    res.set_header("Cache-Control",
                   std::string(resource.path.starts_with(ASSETS_PREFIX) ? ASSET_CACHE_CONTROL : PAGE_CACHE_CONTROL));
    res.set_header("Vary", "Accept-Encoding");
    if (acceptsBrotli(req.get_header_value("Accept-Encoding"))) {
        res.set_header("Content-Encoding", "br");
        const std::string_view compressed(reinterpret_cast<const char*>(resource.brotli.data()),
                                          resource.brotli.size());
        setBody(res, resource.mediaType, compressed, nullptr);
    } else {
        auto bytes = std::make_shared<const std::string>(decompress(resource));
        setBody(res, resource.mediaType, *bytes, bytes);
    }
}

}  // namespace

struct PageServer::Impl {
    httplib::Server server;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> runEntered{false};
    std::atomic<bool> runFinished{false};
};

PageServer::PageServer(ResourceTable resources) : impl_(std::make_unique<Impl>()) {
    if (findResource(resources, PAGE_PATH) == nullptr) {
        throw UserError("程序中没有编入页面（index.html）：请先构建页面，再重新编译 corvana-report。");
    }
    impl_->server.set_default_headers({
        {"Content-Security-Policy", std::string(PAGE_CONTENT_SECURITY_POLICY)},
        {"X-Content-Type-Options", "nosniff"},
    });
    // Every request is answered here: the page has no routes of its own.
    impl_->server.set_pre_routing_handler([resources](const httplib::Request& req, httplib::Response& res) {
        answer(resources, req, res);
        return httplib::Server::HandlerResponse::Handled;
    });
    // A response goes out as headers and then body: without this each small
    // response would wait for the client's delayed acknowledgement.
    impl_->server.set_tcp_nodelay(true);
    // stop() waits for the connections that a browser keeps open between
    // requests: they are closed after one idle second instead of five.
    impl_->server.set_keep_alive_timeout(1);
    // The library's default lets a second server bind the same port and
    // share its connections; a port in use must be refused instead.
    impl_->server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
}

PageServer::~PageServer() = default;

int PageServer::bind(const std::string& host, int port) {
    const int bound = port == 0 ? impl_->server.bind_to_any_port(host)
                                : (impl_->server.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        throw UserError("无法在 " + host + ":" + std::to_string(port) + " 上启动服务：地址无效或端口已被占用。");
    }
    return bound;
}

bool PageServer::run() {
    impl_->runEntered = true;
    bool ok = true;
    if (!impl_->stopRequested) ok = impl_->server.listen_after_bind();
    impl_->runFinished = true;
    return ok || impl_->stopRequested;
}

void PageServer::stop() {
    if (impl_->stopRequested.exchange(true)) return;  // the library's stop must run once
    if (!impl_->runEntered) return;  // run() will see the request and not start
    // run() has started: wait until the library listens, which it must be
    // doing before its stop takes effect.
    while (!impl_->server.is_running() && !impl_->runFinished) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    impl_->server.stop();
}

}  // namespace corvana::host
