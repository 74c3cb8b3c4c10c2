#include "host/server/rewrite_proxy.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/resources/page_policy.h"
#include "host/resources/page_resources.h"
#include "host/server/page_server_test_support.h"
#include "intake/user_error.h"

namespace corvana::host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view JSON_TYPE = "application/json; charset=utf-8";
constexpr std::string_view SERVICE_PATH = "/svc/rewrite";

// A stand-in for the rewrite service on a server of its own: it keeps every
// request that reaches it and answers as the test's `behaviour` says, or holds
// the answer until release().
class Upstream {
public:
    using Behaviour = std::function<std::optional<HttpResponse>(const HttpRequest&)>;  // nullopt: hold

    explicit Upstream(Behaviour behaviour)
        : behaviour_(std::move(behaviour)),
          server_(pageResources(), {}, [this](PageServer& server) {
              // The service takes larger bodies than the proxy lets through.
              server.route(std::string(SERVICE_PATH), [this](HttpRequest request, PendingAnswer answer) {
                  std::optional<HttpResponse> response = behaviour_(request);
                  const std::lock_guard lock(mutex_);
                  if (response) {
                      answer.answer(std::move(*response));
                  } else {
                      held_.emplace_back(std::move(answer), request.body);
                  }
                  received_.push_back(std::move(request));
                  arrived_.notify_all();
              }, RouteOptions{64 << 20, std::nullopt});
          }) {}

    std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.port()) + std::string(SERVICE_PATH) + "?v=1"; }

    std::vector<HttpRequest> received() {
        const std::lock_guard lock(mutex_);
        return received_;
    }
    // Whether `count` requests are held within `wait`.
    bool holding(std::size_t count, std::chrono::milliseconds wait = 10s) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, wait, [&] { return held_.size() >= count; });
    }
    // Answers every held request with its own body.
    void release() {
        const std::lock_guard lock(mutex_);
        for (auto& [answer, body] : held_) answer.answer({200, {{"Content-Type", "application/json"}}, body});
        held_.clear();
    }
    bool heldClientGone(std::size_t i) {
        const std::lock_guard lock(mutex_);
        return held_.at(i).first.clientGone();
    }

private:
    Behaviour behaviour_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<HttpRequest> received_;
    std::vector<std::pair<PendingAnswer, std::string>> held_;  // with the request's body
    RunningPageServer server_;  // last: stopped first
};

std::optional<HttpResponse> echo(const HttpRequest& request) {
    return HttpResponse{200, {{"Content-Type", std::string(JSON_TYPE)}}, request.body};
}
std::optional<HttpResponse> hold(const HttpRequest&) { return std::nullopt; }

// The page server with the way to the service.
RunningPageServer proxyTo(const std::optional<std::string>& url, RewriteProxyLimits limits = {}) {
    return RunningPageServer(pageResources(), {}, [&](PageServer& server) { serveRewriteService(server, url, limits); });
}

std::optional<HttpReply> post(int port, std::string_view body, const HttpHeaders& headers = {},
                              std::string_view target = REWRITE_PATH) {
    TestConnection connection(port);
    return connection.request("POST", target, headers, body);
}

std::string errorOf(const HttpReply& reply) {
    const auto json = nlohmann::json::parse(reply.body, nullptr, false);
    return json.is_object() && json.contains("error") ? json["error"].get<std::string>() : "(no error in " + reply.body + ")";
}

// An address where nothing listens.
int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

const std::string BATCH = R"({"records":[{"id":"r1","rowNumber":2,"q9":"车很好？","problemTag":"","serviceProcessIssue":""}]})";

// The body, its media type and the access code go on as they came, and the
// service's status, media type and body come back; nothing else of the
// client's request reaches the service.
TEST(RewriteProxy, ForwardsTheRequestAndGivesBackTheAnswer) {
    const struct {
        HttpResponse answer;
        std::string_view contentType;  // as the client gets it; "" for none
    } cases[] = {
        {{200, {{"Content-Type", std::string(JSON_TYPE)}}, R"({"results":[]})"}, JSON_TYPE},
        {{401, {{"Content-Type", "application/json"}}, R"({"error":"访问码错误"})"}, "application/json"},
        {{500, {{"Content-Type", "text/plain"}}, "upstream exploded"}, "text/plain"},
        {{429, {}, ""}, ""},
        {{200, {}, "not json at all"}, ""},
    };
    for (const auto& c : cases) {
        Upstream upstream([&](const HttpRequest&) { return c.answer; });
        const RunningPageServer server = proxyTo(upstream.url());
        const auto reply = post(server.port(), BATCH,
                                {{"Content-Type", "application/json"},
                                 {"x-q9-access-code", "code 1"},
                                 {"Cookie", "session=secret"},
                                 {"Authorization", "Basic eDp5"},
                                 {"X-Other", "1"},
                                 {"Origin", "http://127.0.0.1"}},
                                "/api/q9-rewrite?page=1");
        ASSERT_TRUE(reply) << c.answer.status;
        EXPECT_EQ(reply->status, c.answer.status);
        EXPECT_EQ(reply->body, c.answer.body) << c.answer.status;
        EXPECT_EQ(reply->header("Content-Type"), c.contentType) << c.answer.status;
        EXPECT_EQ(reply->header("Content-Security-Policy"), PAGE_CONTENT_SECURITY_POLICY);

        const auto received = upstream.received();
        ASSERT_EQ(received.size(), 1u);
        const HttpRequest& got = received[0];
        EXPECT_EQ(got.method, "POST");
        EXPECT_EQ(got.target, std::string(SERVICE_PATH) + "?v=1");  // the service's address, not the page's query
        EXPECT_EQ(got.body, BATCH);
        EXPECT_EQ(got.header("Content-Type"), "application/json");
        EXPECT_EQ(got.header("x-q9-access-code"), "code 1");
        std::set<std::string> names;
        for (const auto& [name, value] : got.headers) {
            std::string lower = name;
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            names.insert(lower);
        }
        EXPECT_EQ(names, (std::set<std::string>{"host", "accept", "content-type", "content-length", "x-q9-access-code"}));
    }
}

// Without the header from the client, the service gets none: no access code,
// no media type; an empty code is passed on empty.
TEST(RewriteProxy, SendsOnlyTheHeadersTheClientSent) {
    Upstream upstream(echo);
    const RunningPageServer server = proxyTo(upstream.url());
    ASSERT_TRUE(post(server.port(), BATCH));
    ASSERT_TRUE(post(server.port(), BATCH, {{"x-q9-access-code", ""}, {"Content-Type", "text/plain;charset=utf-8"}}));
    const auto received = upstream.received();
    ASSERT_EQ(received.size(), 2u);
    for (const auto& [name, value] : received[0].headers) {
        EXPECT_NE(HttpReply::sameName(name, "x-q9-access-code"), true);
        EXPECT_NE(HttpReply::sameName(name, "Content-Type"), true);
    }
    bool emptyCode = false;
    for (const auto& [name, value] : received[1].headers) {
        if (HttpReply::sameName(name, "x-q9-access-code")) emptyCode = value.empty();
    }
    EXPECT_TRUE(emptyCode);
    EXPECT_EQ(received[1].header("Content-Type"), "text/plain;charset=utf-8");
}

// What the route answers itself, with or without the service: JSON {error}.
TEST(RewriteProxy, RefusesWhatItDoesNotForward) {
    Upstream upstream(echo);
    const struct {
        std::string_view name;
        std::optional<std::string> service;
        std::string method;
        std::string target;
        int status;
        std::string error;
        std::string allow;
    } cases[] = {
        {"no service", std::nullopt, "POST", "/api/q9-rewrite", 503, "服务器未配置改写服务，无法处理开放意见。", ""},
        {"no service, GET", std::nullopt, "GET", "/api/q9-rewrite", 405, "改写服务只接受 POST 请求。", "POST"},
        {"GET", upstream.url(), "GET", "/api/q9-rewrite", 405, "改写服务只接受 POST 请求。", "POST"},
        {"PUT", upstream.url(), "PUT", "/api/q9-rewrite?x=1", 405, "改写服务只接受 POST 请求。", "POST"},
        {"a longer path", upstream.url(), "POST", "/api/q9-rewrite-all", 404, "没有这个地址。", ""},
    };
    for (const auto& c : cases) {
        const RunningPageServer server = proxyTo(c.service);
        TestConnection connection(server.port());
        const auto reply = connection.request(c.method, c.target, {}, c.method == "GET" ? "" : BATCH);
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        EXPECT_EQ(reply->header("Content-Type"), JSON_TYPE) << c.name;
        EXPECT_EQ(errorOf(*reply), c.error) << c.name;
        EXPECT_EQ(reply->header("Allow"), c.allow) << c.name;
        // The page is still served beside it.
        const auto page = connection.request("GET", "/");
        ASSERT_TRUE(page) << c.name;
        EXPECT_EQ(page->status, 200) << c.name;
    }
    EXPECT_TRUE(upstream.received().empty());
}

// A body up to the cap goes on; a longer one, announced or sent in chunks, is
// refused with 413 and the connection closes.
TEST(RewriteProxy, RefusesABodyPastTheCap) {
    Upstream upstream(echo);
    const RunningPageServer server = proxyTo(upstream.url());
    const std::size_t cap = RewriteProxyLimits{}.requestBodyLimit;
    EXPECT_EQ(cap, 4u << 20);
    const std::string full(cap, 'x');
    const auto atCap = post(server.port(), full);
    ASSERT_TRUE(atCap);
    EXPECT_EQ(atCap->status, 200);
    EXPECT_EQ(atCap->body.size(), cap);

    const std::string chunk(1 << 20, 'y');
    std::string chunked = "POST /api/q9-rewrite HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 5; ++i) chunked += "100000\r\n" + chunk + "\r\n";
    chunked += "0\r\n\r\n";
    for (const std::string& request :
         {TestConnection::requestText("POST", REWRITE_PATH, {}, full + "x"), chunked}) {
        TestConnection connection(server.port());
        connection.send(request);  // the server may stop reading partway
        const auto reply = connection.receive();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 413);
        EXPECT_EQ(reply->header("Content-Type"), JSON_TYPE);
        EXPECT_EQ(errorOf(*reply), "请求内容过大，改写服务不予处理。");
        EXPECT_TRUE(connection.closedWithin(3s));
    }
    EXPECT_EQ(upstream.received().size(), 1u);
}

// A service that does not answer within the limit gets 504; one that cannot
// be reached, or answers past the cap, 502.
TEST(RewriteProxy, AnswersForAServiceThatFails) {
    Upstream silent(hold);
    Upstream large([](const HttpRequest& request) {
        return HttpResponse{200, {{"Content-Type", "application/json"}}, std::string(request.body == "small" ? 1000 : 1001, 'z')};
    });
    RewriteProxyLimits limits;
    limits.answerDeadline = 1s;
    limits.answerBodyLimit = 1000;
    const struct {
        std::string_view name;
        std::string service;
        std::string body;
        int status;
        std::string error;  // "" for the service's own answer
    } cases[] = {
        {"silent", silent.url(), BATCH, 504, "改写服务1秒内没有应答"},
        {"unreachable", "http://127.0.0.1:" + std::to_string(closedPort()) + "/api/q9-rewrite", BATCH, 502,
         "服务器暂时无法连接改写服务。"},
        {"answer past the cap", large.url(), BATCH, 502, "改写服务的应答过大，已放弃。"},
        {"answer at the cap", large.url(), "small", 200, ""},
    };
    for (const auto& c : cases) {
        const RunningPageServer server = proxyTo(c.service, limits);
        const auto start = Clock::now();
        const auto reply = post(server.port(), c.body);
        const auto elapsed = Clock::now() - start;
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(reply->body, std::string(1000, 'z'));
        } else {
            EXPECT_EQ(reply->header("Content-Type"), JSON_TYPE) << c.name;
            EXPECT_EQ(errorOf(*reply), c.error) << c.name;
        }
        if (c.status == 504) EXPECT_GE(elapsed, 900ms);
        EXPECT_LT(elapsed, 5s) << c.name;
    }
}

// A silent service: the proxy answers 504 within its own deadline, shorter
// than the page's, so the page's run (the core's RewriteRun, fed the proxy's
// answers) sends the batch again after the rule's waits and ends with the
// proxy's words; the service saw the batch three times.
TEST(RewriteProxy, ASilentServiceIsRetriedByThePage) {
    EXPECT_EQ(RewriteProxyLimits{}.answerDeadline, std::chrono::milliseconds(REWRITE_PROXY_DEADLINE_MS));
    EXPECT_LT(REWRITE_PROXY_DEADLINE_MS, REWRITE_TIMEOUT_MS);
    Upstream silent(hold);
    RewriteProxyLimits limits;
    limits.answerDeadline = 300ms;
    const RunningPageServer server = proxyTo(silent.url(), limits);
    std::vector<OpinionRecord> records(3);
    for (std::size_t i = 0; i < records.size(); ++i) records[i] = {"r" + std::to_string(i), static_cast<long long>(i) + 2, "好", "", ""};
    RewriteRun run(records);
    std::vector<int> waits;
    while (const auto* send = std::get_if<RewriteRun::Send>(&run.next())) {
        waits.push_back(send->delayMs);  // the page's wait, not slept here
        HttpHeaders headers;
        for (const HttpHeader& h : rewriteRequestHeaders("")) headers.emplace_back(h.name, h.value);
        const auto reply = post(server.port(), send->body, headers);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 504);
        run.answered(reply->status, reply->body);
    }
    EXPECT_EQ(waits, (std::vector<int>{0, 2000, 5000}));
    ASSERT_TRUE(std::holds_alternative<RewriteRun::Failed>(run.next()));
    EXPECT_EQ(std::get<RewriteRun::Failed>(run.next()).message, "改写服务1秒内没有应答。已完成 0/3 条，可稍后重新处理。");
    EXPECT_EQ(silent.received().size(), 3u);
}

// Requests waiting for the service hold no thread: with 20 of them held, the
// page and another path are answered at once; then every held one gets its
// own answer.
TEST(RewriteProxy, ServesThePageWhileRequestsWaitForTheService) {
    Upstream upstream(hold);
    constexpr int HELD = 20;
    RewriteProxyLimits limits;
    limits.transfersPerAddress = HELD;  // all from one address
    const RunningPageServer server = proxyTo(upstream.url(), limits);
    std::vector<TestConnection> waiting;
    for (int i = 0; i < HELD; ++i) {
        waiting.emplace_back(server.port());
        ASSERT_TRUE(waiting.back().send(TestConnection::requestText("POST", REWRITE_PATH, {{"Content-Type", "application/json"}},
                                                                    "{\"records\":[],\"n\":" + std::to_string(i) + "}")));
    }
    ASSERT_TRUE(upstream.holding(HELD));

    const auto start = Clock::now();
    const auto page = fetch(server.port(), "GET", "/");
    const auto about = fetch(server.port(), "GET", "/about");
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(page && about);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(about->status, 200);
    EXPECT_LT(elapsed, 2s);
    for (auto& connection : waiting) EXPECT_FALSE(connection.receive(false, 0ms));

    upstream.release();
    for (int i = 0; i < HELD; ++i) {
        const auto reply = waiting[i].receive();
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->status, 200) << i;
        EXPECT_EQ(reply->body, "{\"records\":[],\"n\":" + std::to_string(i) + "}") << i;
    }
}

// A client that hangs up ends its transfer: the service sees its client go.
TEST(RewriteProxy, AClientThatHangsUpEndsItsTransfer) {
    Upstream upstream(hold);
    const RunningPageServer server = proxyTo(upstream.url());
    {
        TestConnection connection(server.port());
        ASSERT_TRUE(connection.send(TestConnection::requestText("POST", REWRITE_PATH, {}, BATCH)));
        ASSERT_TRUE(upstream.holding(1));
    }
    bool gone = false;
    for (const auto start = Clock::now(); !gone && Clock::now() - start < 5s; std::this_thread::sleep_for(20ms)) {
        gone = upstream.heldClientGone(0);
    }
    EXPECT_TRUE(gone);
}

// However the client hangs up, the service sees its transfer end at once,
// not at libcurl's next look at its transfers.
TEST(RewriteProxy, AClientThatHangsUpEndsItsTransferAtOnce) {
    for (const bool reset : {false, true}) {
        Upstream upstream(hold);
        const RunningPageServer server = proxyTo(upstream.url());
        std::optional<TestConnection> connection(std::in_place, server.port());
        ASSERT_TRUE(connection->send(TestConnection::requestText("POST", REWRITE_PATH, {}, BATCH)));
        ASSERT_TRUE(upstream.holding(1));
        const auto start = Clock::now();
        if (reset) {
            connection->reset();
        } else {
            connection.reset();  // closed
        }
        bool gone = false;
        while (!gone && Clock::now() - start < 5s) {
            std::this_thread::sleep_for(5ms);
            gone = upstream.heldClientGone(0);
        }
        EXPECT_TRUE(gone) << reset;
        EXPECT_LT(Clock::now() - start, 500ms) << (reset ? "reset" : "closed");
    }
}

// The requests under way are bounded, from one address and in all: beyond
// either, 503 with a Chinese word, and the page tries again later; a
// transfer that ends, or whose client hangs up, frees its place.
TEST(RewriteProxy, BoundsTheRequestsUnderWay) {
    Upstream upstream([](const HttpRequest& request) { return request.body == "hold" ? std::nullopt : echo(request); });
    RewriteProxyLimits limits;
    limits.transfers = 3;
    limits.transfersPerAddress = 2;
    const RunningPageServer server = proxyTo(upstream.url(), limits);
    std::vector<TestConnection> held;
    const auto holdFrom = [&](const std::string& address) {
        held.emplace_back(server.port(), address);
        return held.back().send(TestConnection::requestText("POST", REWRITE_PATH, {}, "hold"));
    };
    const auto postFrom = [&](const std::string& address) {
        return TestConnection(server.port(), address).request("POST", REWRITE_PATH, {}, BATCH);
    };
    ASSERT_TRUE(holdFrom("127.0.0.2") && holdFrom("127.0.0.2"));
    ASSERT_TRUE(upstream.holding(2));
    const auto overAddress = postFrom("127.0.0.2");
    ASSERT_TRUE(overAddress);
    EXPECT_EQ(overAddress->status, 503);
    EXPECT_EQ(overAddress->header("Content-Type"), JSON_TYPE);
    EXPECT_EQ(errorOf(*overAddress), "改写服务正忙，请稍后再试。");
    ASSERT_TRUE(holdFrom("127.0.0.3"));
    ASSERT_TRUE(upstream.holding(3));
    const auto overAll = postFrom("127.0.0.4");
    ASSERT_TRUE(overAll);
    EXPECT_EQ(overAll->status, 503);

    held[0].reset();  // its place frees at once
    std::optional<HttpReply> after;
    for (const auto start = Clock::now(); Clock::now() - start < 2s; std::this_thread::sleep_for(20ms)) {
        after = postFrom("127.0.0.2");
        if (after && after->status == 200) break;
    }
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_EQ(after->body, BATCH);
    upstream.release();
    for (std::size_t i = 1; i < held.size(); ++i) {
        const auto reply = held[i].receive();
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->status, 200) << i;
    }
    const auto last = postFrom("127.0.0.4");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->status, 200);
}

// What the server writes itself on the service's path is Chinese JSON, as
// the page reads it: a request it cannot read, headers too large.
TEST(RewriteProxy, TheServersOwnAnswersOnItsPathAreChineseJson) {
    const RunningPageServer server = proxyTo(std::nullopt);
    const struct {
        std::string request;
        int status;
        std::string_view error;
    } cases[] = {
        {"POST /api/q9-rewrite HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\n\r\n", 400, "请求无法识别。"},
        {"POST /api/q9-rewrite HTTP/1.1\r\nX-Big: " + std::string(20'000, 'a') + "\r\n\r\n", 431, "请求头过大。"},
    };
    for (const auto& c : cases) {
        TestConnection connection(server.port());
        ASSERT_TRUE(connection.send(c.request));
        const auto reply = connection.receive();
        ASSERT_TRUE(reply) << c.status;
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->header("Content-Type"), JSON_TYPE) << c.status;
        EXPECT_EQ(errorOf(*reply), c.error) << c.status;
    }
}

// A server stopped while requests wait for the service ends at once.
TEST(RewriteProxy, StopsWithRequestsUnderWay) {
    Upstream upstream(hold);
    std::optional<TestConnection> waiting;
    const auto start = Clock::now();
    {
        const RunningPageServer server = proxyTo(upstream.url());
        waiting.emplace(server.port());
        ASSERT_TRUE(waiting->send(TestConnection::requestText("POST", REWRITE_PATH, {}, BATCH)));
        ASSERT_TRUE(upstream.holding(1));
    }
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_TRUE(waiting->closedWithin(2s));
}

TEST(RewriteProxy, RefusesAnAddressThatIsNotHttp) {
    for (const std::string url : {"", "ftp://host/api/q9-rewrite", "host/api/q9-rewrite", "http://", "https//host/x",
                                  "file:///api/q9-rewrite", "ws://host/api/q9-rewrite"}) {
        PageServer server(pageResources());
        try {
            serveRewriteService(server, url);
            ADD_FAILURE() << url << " was taken";
        } catch (const UserError& e) {
            EXPECT_EQ(std::string(e.what()), "改写服务地址无效：“" + url +
                                                 "”。应为以 http:// 或 https:// 开头的完整地址，例如 "
                                                 "https://服务器/api/q9-rewrite。");
        }
    }
    for (const std::string url : {"http://127.0.0.1:8787/api/q9-rewrite", "https://service.internal/api/q9-rewrite",
                                  "HTTPS://[::1]:9/x?y=1"}) {
        PageServer server(pageResources());
        EXPECT_NO_THROW(serveRewriteService(server, url)) << url;
    }
}

}  // namespace
}  // namespace corvana::host
