#include "host/server/rewrite_proxy.h"

#include <curl/curl.h>
#include <malloc.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>
#include <vector>

#include "intake/user_error.h"

namespace corvana::host {

namespace {

namespace asio = boost::asio;

constexpr std::string_view JSON_MEDIA_TYPE = "application/json; charset=utf-8";
constexpr std::string_view NOT_CONFIGURED = "服务器未配置改写服务，无法处理开放意见。";
constexpr std::string_view ONLY_POST = "改写服务只接受 POST 请求。";
constexpr std::string_view UNKNOWN_PATH = "没有这个地址。";
constexpr std::string_view BODY_TOO_LARGE = "请求内容过大，改写服务不予处理。";
constexpr std::string_view ANSWER_TOO_LARGE = "改写服务的应答过大，已放弃。";
constexpr std::string_view ANSWER_UNREADABLE = "改写服务的应答无法读取。";
constexpr std::string_view UNREACHABLE = "服务器暂时无法连接改写服务。";
constexpr std::string_view BUSY = "改写服务正忙，请稍后再试。";

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
    }
    return true;
}

// The first value of the header `name`, when the client sent it (an empty
// value included).
std::optional<std::string_view> headerSent(const HttpRequest& request, std::string_view name) {
    for (const auto& [n, value] : request.headers) {
        if (sameName(n, name)) return value;
    }
    return std::nullopt;
}

HttpResponse jsonError(int status, std::string_view message) {
    return {status,
            {{"Content-Type", std::string(JSON_MEDIA_TYPE)}, {"Cache-Control", "no-store"}},
            nlohmann::json{{"error", message}}.dump()};
}

// Why a request was not forwarded or its answer not passed on, for whoever
// runs the server.
void logFailure(std::string_view cause) {
    std::cerr << "rewrite service: " << cause << std::endl;
}

// Requests the route takes but does not forward: another method, or a path
// that only begins like the service's.
std::optional<HttpResponse> refusalOf(const HttpRequest& request) {
    const std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
    if (path != REWRITE_PATH) return jsonError(404, UNKNOWN_PATH);
    if (request.method != "POST") {
        HttpResponse refusal = jsonError(405, ONLY_POST);
        refusal.headers.emplace_back("Allow", "POST");
        return refusal;
    }
    return std::nullopt;
}

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw UserError("无法初始化网络库（libcurl）。");
    });
}

void checkServiceUrl(const std::string& url) {
    const std::string refusal = "改写服务地址无效：“" + url +
                                "”。应为以 http:// 或 https:// 开头的完整地址，例如 https://服务器/api/q9-rewrite。";
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) throw UserError(refusal);
    char* scheme = nullptr;
    char* host = nullptr;
    const bool read = curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                      curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    const bool web = read && (std::string_view(scheme) == "http" || std::string_view(scheme) == "https") &&
                     *host != '\0';
    curl_free(scheme);
    curl_free(host);
    if (!web) throw UserError(refusal);
}

// One request on its way to the service and back.
struct Transfer {
    Transfer(std::string body, PendingAnswer answer, std::string client)
        : requestBody(std::move(body)), answer(std::move(answer)), client(std::move(client)) {}
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    const std::string requestBody;
    std::string answerBody;
    std::size_t answerLimit = 0;
    bool answerTooLarge = false;
    char curlError[CURL_ERROR_SIZE] = {};
    PendingAnswer answer;
    const std::string client;  // its address
    std::uint64_t id = 0;      // told apart from a later transfer with the same handle
};

// A socket of libcurl's that the event loop watches for it. The descriptor
// stays libcurl's: it is released, never closed, here.
struct Watch {
    Watch(asio::io_context& loop, curl_socket_t fd) : fd(fd), descriptor(loop, fd) {}
    ~Watch() { descriptor.release(); }

    const curl_socket_t fd;
    asio::posix::stream_descriptor descriptor;
    int wanted = 0;  // CURL_POLL_IN, _OUT or _INOUT
    bool reading = false, writing = false;  // a wait is under way
};

// libcurl's multi interface on the server's event loop: libcurl names the
// sockets to watch and the time of its next timeout; the loop tells it when a
// socket is ready or the time has come, and takes the finished transfers.
class RewriteProxy {
public:
    RewriteProxy(asio::io_context& loop, std::string serviceUrl, RewriteProxyLimits limits)
        : loop_(loop), serviceUrl_(std::move(serviceUrl)), limits_(limits), timer_(std::in_place, loop) {
        multi_ = curl_multi_init();
        if (multi_ == nullptr) throw UserError("无法初始化网络库（libcurl）。");
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &RewriteProxy::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &RewriteProxy::onTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    }
    ~RewriteProxy() { close(); }
    RewriteProxy(const RewriteProxy&) = delete;
    RewriteProxy& operator=(const RewriteProxy&) = delete;

    void forward(HttpRequest request, PendingAnswer answer);
    // Ends every transfer and wait, and lets go of every object of the loop.
    void close();

private:
    static int onSocket(CURL*, curl_socket_t fd, int what, void* self, void*) {
        static_cast<RewriteProxy*>(self)->watch(fd, what);
        return 0;
    }
    static int onTimer(CURLM*, long timeoutMs, void* self) {
        static_cast<RewriteProxy*>(self)->setTimer(timeoutMs);
        return 0;
    }
    static std::size_t onAnswerBytes(char* bytes, std::size_t size, std::size_t count, void* context);

    void watch(curl_socket_t fd, int what);
    void waitFor(const std::shared_ptr<Watch>& watch, asio::posix::stream_descriptor::wait_type type);
    void setTimer(long timeoutMs);
    // Tells libcurl what happened on `fd` (or that its time has come), then
    // answers the transfers that have finished.
    void act(curl_socket_t fd, int events);
    void finish(CURL* easy, CURLcode result);
    // The transfer of `easy`, off libcurl's list and the counts.
    std::unique_ptr<Transfer> take(CURL* easy);

    asio::io_context& loop_;
    const std::string serviceUrl_;
    const RewriteProxyLimits limits_;
    CURLM* multi_ = nullptr;
    std::optional<asio::steady_timer> timer_;
    std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches_;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers_;
    std::unordered_map<std::string, std::size_t> byClient_;  // transfers of each client address
    std::uint64_t nextId_ = 0;
    bool closed_ = false;
};

void RewriteProxy::forward(HttpRequest request, PendingAnswer answer) {
    if (closed_) return;  // the server is closing: the client has gone
    const std::optional<std::string_view> contentType = headerSent(request, "Content-Type");
    const std::optional<std::string_view> accessCode = headerSent(request, ACCESS_CODE_HEADER);
    const std::size_t clientTransfers = byClient_.contains(request.client) ? byClient_.at(request.client) : 0;
    if (transfers_.size() >= limits_.transfers || clientTransfers >= limits_.transfersPerAddress) {
        logFailure(transfers_.size() >= limits_.transfers ? "too many requests under way" : "too many requests under way from one address");
        return answer.answer(jsonError(503, BUSY));
    }
    auto transfer = std::make_unique<Transfer>(std::move(request.body), std::move(answer), std::move(request.client));
    transfer->answerLimit = limits_.answerBodyLimit;
    transfer->easy = curl_easy_init();
    CURL* easy = transfer->easy;
    if (easy == nullptr) {
        logFailure("cannot start a transfer: out of memory");
        return transfer->answer.answer(jsonError(502, UNREACHABLE));
    }

    // The client's body and these headers go on, nothing else of its request.
    // "Name:" drops a header libcurl would add of its own; "Name;" sends an
    // empty one.
    auto header = [&](std::string_view name, std::optional<std::string_view> value) {
        const std::string line = std::string(name) + (!value ? ":" : value->empty() ? ";" : ": " + std::string(*value));
        transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    };
    header("Content-Type", contentType);
    if (accessCode) header(ACCESS_CODE_HEADER, accessCode);
    header("Expect", std::nullopt);  // the body goes at once, without waiting for 100 Continue

    curl_easy_setopt(easy, CURLOPT_URL, serviceUrl_.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->requestBody.size()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.answerDeadline.count()));
    // libcurl sends a request again, by itself, when a kept connection it
    // reused turns out closed; for a POST the service may then have taken
    // the first. A connection of its own, closed after the answer, is never
    // reused, so the request goes exactly once.
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->curlError);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.answerBodyLimit));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &RewriteProxy::onAnswerBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
        logFailure("cannot start a transfer");
        return transfer->answer.answer(jsonError(502, UNREACHABLE));
    }
    PendingAnswer& owed = transfer->answer;
    transfer->id = nextId_;
    ++byClient_[transfer->client];
    transfers_.emplace(easy, std::move(transfer));
    // A client that hangs up ends its transfer then, whatever libcurl waits for.
    owed.onClientGone([this, easy, id = nextId_++] {
        const auto found = transfers_.find(easy);
        if (closed_ || found == transfers_.end() || found->second->id != id) return;  // over already
        curl_multi_remove_handle(multi_, easy);
        take(easy);
    });
}

std::unique_ptr<Transfer> RewriteProxy::take(CURL* easy) {
    const auto found = transfers_.find(easy);
    if (found == transfers_.end()) return nullptr;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers_.erase(found);
    if (--byClient_[transfer->client] == 0) byClient_.erase(transfer->client);
    // The bodies of a burst are given back to the system once none is under way.
    if (transfers_.empty()) {
        asio::post(loop_, [this] {
            if (!closed_ && transfers_.empty()) malloc_trim(0);
        });
    }
    return transfer;
}

std::size_t RewriteProxy::onAnswerBytes(char* bytes, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t length = size * count;
    if (transfer.answerBody.size() + length > transfer.answerLimit) {
        transfer.answerTooLarge = true;
        return 0;  // ends the transfer
    }
    transfer.answerBody.append(bytes, length);
    return length;
}

void RewriteProxy::watch(curl_socket_t fd, int what) {
    if (what == CURL_POLL_REMOVE) {
        // libcurl is about to close it: off the loop now, even while a wait's
        // handler still holds the watch, since the number may come back as
        // another socket.
        if (const auto found = watches_.find(fd); found != watches_.end()) {
            found->second->descriptor.release();
            watches_.erase(found);
        }
        return;
    }
    std::shared_ptr<Watch>& entry = watches_[fd];
    if (!entry) entry = std::make_shared<Watch>(loop_, fd);
    entry->wanted = what;
    using wait = asio::posix::stream_descriptor;
    if ((what & CURL_POLL_IN) && !entry->reading) waitFor(entry, wait::wait_read);
    if ((what & CURL_POLL_OUT) && !entry->writing) waitFor(entry, wait::wait_write);
}

void RewriteProxy::waitFor(const std::shared_ptr<Watch>& watch, asio::posix::stream_descriptor::wait_type type) {
    const bool reading = type == asio::posix::stream_descriptor::wait_read;
    (reading ? watch->reading : watch->writing) = true;
    watch->descriptor.async_wait(type, [this, weak = std::weak_ptr<Watch>(watch), reading,
                                        type](const boost::system::error_code& ec) {
        const std::shared_ptr<Watch> watch = weak.lock();
        if (!watch || closed_) return;  // libcurl has let go of the socket
        (reading ? watch->reading : watch->writing) = false;
        if (ec == asio::error::operation_aborted) return;
        act(watch->fd, ec ? CURL_CSELECT_ERR : reading ? CURL_CSELECT_IN : CURL_CSELECT_OUT);
        // Still the same socket, still of interest, not waited for again meanwhile: wait again.
        const auto current = watches_.find(watch->fd);
        if (closed_ || current == watches_.end() || current->second != watch) return;
        const bool wanted = watch->wanted & (reading ? CURL_POLL_IN : CURL_POLL_OUT);
        if (wanted && !(reading ? watch->reading : watch->writing)) waitFor(watch, type);
    });
}

void RewriteProxy::setTimer(long timeoutMs) {
    if (!timer_) return;
    if (timeoutMs < 0) {
        timer_->cancel();
        return;
    }
    timer_->expires_after(std::chrono::milliseconds(timeoutMs));
    timer_->async_wait([this](const boost::system::error_code& ec) {
        if (!ec && !closed_) act(CURL_SOCKET_TIMEOUT, 0);
    });
}

void RewriteProxy::act(curl_socket_t fd, int events) {
    int running = 0;
    curl_multi_socket_action(multi_, fd, events, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
    }
}

void RewriteProxy::finish(CURL* easy, CURLcode result) {
    curl_multi_remove_handle(multi_, easy);
    const std::unique_ptr<Transfer> transfer = take(easy);
    if (!transfer) return;

    if (result == CURLE_OK) {
        long status = 0;
        char* mediaType = nullptr;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &mediaType);
        if (status < 200 || status > 599) {
            logFailure("the service answered with status " + std::to_string(status));
            return transfer->answer.answer(jsonError(502, ANSWER_UNREADABLE));
        }
        HttpResponse response{static_cast<int>(status), {{"Cache-Control", "no-store"}},
                              std::move(transfer->answerBody)};
        if (mediaType != nullptr) response.headers.emplace_back("Content-Type", mediaType);
        return transfer->answer.answer(std::move(response));
    }
    if (result == CURLE_OPERATION_TIMEDOUT) {
        logFailure("no answer within " + std::to_string(limits_.answerDeadline.count()) + " ms");
        return transfer->answer.answer(jsonError(504, noAnswerWithin(static_cast<int>(limits_.answerDeadline.count()))));
    }
    if (transfer->answerTooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        logFailure("the answer is larger than " + std::to_string(limits_.answerBodyLimit) + " bytes");
        return transfer->answer.answer(jsonError(502, ANSWER_TOO_LARGE));
    }
    const std::string detail = transfer->curlError[0] != '\0' ? transfer->curlError : curl_easy_strerror(result);
    logFailure(std::string("cannot be reached: ") + curl_easy_strerror(result) + " (" + detail + ")");
    transfer->answer.answer(jsonError(502, UNREACHABLE));
}

void RewriteProxy::close() {
    if (closed_) return;
    closed_ = true;
    for (auto& [easy, transfer] : transfers_) curl_multi_remove_handle(multi_, easy);
    transfers_.clear();  // their clients have gone with the server's connections
    byClient_.clear();
    curl_multi_cleanup(multi_);
    multi_ = nullptr;
    watches_.clear();
    timer_.reset();
}

}  // namespace

void serveRewriteService(PageServer& server, const std::optional<std::string>& serviceUrl,
                         RewriteProxyLimits limits) {
    RouteOptions options{limits.requestBodyLimit, jsonError(413, BODY_TOO_LARGE), jsonError};
    if (!serviceUrl) {
        server.route(
            std::string(REWRITE_PATH),
            [](HttpRequest request, PendingAnswer answer) {
                answer.answer(refusalOf(request).value_or(jsonError(503, NOT_CONFIGURED)));
            },
            std::move(options));
        return;
    }
    checkServiceUrl(*serviceUrl);
    initialiseCurl();
    auto proxy = std::make_shared<RewriteProxy>(server.eventLoop(), *serviceUrl, limits);
    server.route(
        std::string(REWRITE_PATH),
        [proxy](HttpRequest request, PendingAnswer answer) {
            if (auto refusal = refusalOf(request)) return answer.answer(std::move(*refusal));
            proxy->forward(std::move(request), std::move(answer));
        },
        std::move(options));
    server.onClose([proxy] { proxy->close(); });
}

}  // namespace corvana::host
