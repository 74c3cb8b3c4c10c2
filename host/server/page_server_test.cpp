#include "host/server/page_server.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/resources/page_policy.h"
#include "host/resources/page_resources.h"
#include "host/server/page_server_test_support.h"
#include "intake/user_error.h"

namespace corvana::host {
namespace {

std::string brotliDecode(const std::string& bytes) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::string out;
    std::size_t availableIn = bytes.size();
    auto nextIn = reinterpret_cast<const std::uint8_t*>(bytes.data());
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t buffer[4096];
        std::size_t availableOut = sizeof buffer;
        std::uint8_t* nextOut = buffer;
        result = BrotliDecoderDecompressStream(state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
        out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - availableOut);
    }
    BrotliDecoderDestroyInstance(state);
    EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS);
    return out;
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::optional<HttpReply> request(const RunningPageServer& server, const std::string& method, const std::string& path,
                                 const HttpHeaders& headers = {}) {
    return fetch(server.port(), method, path, headers);
}

std::string storedBytes(const Resource& resource) {
    return {reinterpret_cast<const char*>(resource.brotli.data()), resource.brotli.size()};
}

TEST(PageServer, AnswersEveryPathWithAFileOfThePage) {
    const RunningPageServer server(pageResources());
    const struct {
        std::string path;
        std::string_view file;
        std::string_view contentType;
    } cases[] = {
        {"/", "/index.html", "text/html; charset=utf-8"},
        {"/index.html", "/index.html", "text/html; charset=utf-8"},
        {"/about", "/about.html", "text/html; charset=utf-8"},
        {"/guide", "/guide/index.html", "text/html; charset=utf-8"},
        {"/assets/index-T3stPage.js", "/assets/index-T3stPage.js", "text/javascript; charset=utf-8"},
        {"/assets/index-T3stPage.css", "/assets/index-T3stPage.css", "text/css; charset=utf-8"},
        {"/assets/corvana_core-T3stPage.wasm", "/assets/corvana_core-T3stPage.wasm", "application/wasm"},
        {"/assets/index-T3stPage.js?v=2", "/assets/index-T3stPage.js", "text/javascript; charset=utf-8"},
        {"/about?from=menu", "/about.html", "text/html; charset=utf-8"},
        // the workbench's download link: the installer is not part of the page
        {"/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe", "/index.html", "text/html; charset=utf-8"},
        {"/assets/index-0ldHash.js", "/index.html", "text/html; charset=utf-8"},
        {"/guide/../about.html", "/index.html", "text/html; charset=utf-8"},
        {"/guide/%2e%2e/about.html", "/index.html", "text/html; charset=utf-8"},
        {"/about%00.html", "/index.html", "text/html; charset=utf-8"},
    };
    for (const auto& c : cases) {
        const auto res = request(server, "GET", c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path;
        EXPECT_EQ(res->body, fixtureFile(c.file)) << c.path;
        EXPECT_EQ(res->header("Content-Type"), c.contentType) << c.path;
        EXPECT_FALSE(res->has("Content-Encoding")) << c.path;
    }
}

// Brotli bytes go out as they are stored when the client takes them;
// otherwise the file's own bytes, never another encoding.
TEST(PageServer, SendsBrotliOnlyToClientsThatAcceptIt) {
    const RunningPageServer server(pageResources());
    const struct {
        std::string acceptEncoding;
        bool brotli;
    } cases[] = {
        {"br", true},
        {"gzip, deflate, br, zstd", true},
        {"BR", true},
        {"br;q=0.5", true},
        {"gzip;q=1, br; q=0.1", true},
        {"*", true},
        {"", false},
        {"gzip, deflate", false},
        {"identity", false},
        {"br;q=0", false},
        {"gzip, br;q=0.000", false},
        {"*, br;q=0", false},
        {"br;q=oops", false},
        {"brotli", false},
    };
    for (const std::string path : {"/", "/assets/index-T3stPage.css", "/assets/corvana_core-T3stPage.wasm"}) {
        const std::string file = fixtureFile(findResource(pageResources(), path)->path);
        for (const auto& c : cases) {
            HttpHeaders headers;
            if (!c.acceptEncoding.empty()) headers.emplace_back("Accept-Encoding", c.acceptEncoding);
            const auto res = request(server, "GET", path, headers);
            ASSERT_TRUE(res) << path << " " << c.acceptEncoding;
            EXPECT_EQ(res->header("Vary"), "Accept-Encoding");
            EXPECT_EQ(res->header("Content-Length"), std::to_string(res->body.size()));
            if (c.brotli) {
                EXPECT_EQ(res->header("Content-Encoding"), "br") << path << " " << c.acceptEncoding;
                EXPECT_NE(res->body, file);
                EXPECT_EQ(brotliDecode(res->body), file) << path << " " << c.acceptEncoding;
            } else {
                EXPECT_FALSE(res->has("Content-Encoding")) << path << " " << c.acceptEncoding;
                EXPECT_EQ(res->body, file) << path << " " << c.acceptEncoding;
            }
        }
    }
}

TEST(PageServer, HeadersOfEveryResponse) {
    const RunningPageServer server(pageResources());
    const std::string policy =
        "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data: blob:; "
        "style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self'";
    EXPECT_EQ(PAGE_CONTENT_SECURITY_POLICY, policy);
    const struct {
        std::string method;
        std::string path;
        std::string_view cacheControl;  // "" for none
    } cases[] = {
        {"GET", "/", "no-cache"},
        {"GET", "/index.html", "no-cache"},
        {"HEAD", "/", "no-cache"},
        {"GET", "/assets/index-T3stPage.js", "public, max-age=31536000, immutable"},
        {"GET", "/assets/corvana_core-T3stPage.wasm", "public, max-age=31536000, immutable"},
        {"GET", "/assets/index-0ldHash.js", "no-cache"},  // answered with the page
        {"POST", "/", ""},
    };
    for (const auto& c : cases) {
        const auto res = request(server, c.method, c.path);
        ASSERT_TRUE(res) << c.method << " " << c.path;
        EXPECT_EQ(res->header("Content-Security-Policy"), policy) << c.method << " " << c.path;
        EXPECT_EQ(res->header("X-Content-Type-Options"), "nosniff") << c.method << " " << c.path;
        EXPECT_EQ(res->header("Cache-Control"), c.cacheControl) << c.method << " " << c.path;
        // "Fri, 18 Dec 2026 09:30:00 GMT"
        const std::string date = res->header("Date");
        EXPECT_EQ(date.size(), 29u) << date;
        EXPECT_TRUE(date.ends_with(" GMT") && date[3] == ',') << date;
    }
}

TEST(PageServer, HeadDescribesTheGetWithoutABody) {
    const RunningPageServer server(pageResources());
    for (const std::string acceptEncoding : {"", "br"}) {
        for (const std::string path : {"/", "/assets/corvana_core-T3stPage.wasm", "/no-such-page"}) {
            HttpHeaders headers;
            if (!acceptEncoding.empty()) headers.emplace_back("Accept-Encoding", acceptEncoding);
            const auto get = request(server, "GET", path, headers);
            const auto head = request(server, "HEAD", path, headers);
            ASSERT_TRUE(get && head) << path;
            EXPECT_EQ(head->status, 200) << path;
            EXPECT_EQ(head->body, "") << path;
            for (const char* name : {"Content-Length", "Content-Type", "Content-Encoding", "Cache-Control"}) {
                EXPECT_EQ(head->header(name), get->header(name)) << path << " " << name;
            }
            EXPECT_EQ(head->header("Content-Length"), std::to_string(get->body.size())) << path;
        }
    }
}

TEST(PageServer, RefusesOtherMethods) {
    const RunningPageServer server(pageResources());
    for (const std::string method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        for (const std::string path : {"/", "/api/q9-rewrite"}) {
            const auto res = request(server, method, path);
            ASSERT_TRUE(res) << method;
            EXPECT_EQ(res->status, 405) << method << " " << path;
            EXPECT_EQ(res->header("Allow"), "GET, HEAD") << method;
            EXPECT_EQ(res->body.find("<div id=\"root\">"), std::string::npos) << method;
        }
    }
}

TEST(PageServer, RefusesATableWithoutThePage) {
    const Resource assetsOnly[] = {*findResource(pageResources(), "/assets/index-T3stPage.js")};
    for (const ResourceTable table : {ResourceTable{}, ResourceTable{assetsOnly}}) {
        try {
            PageServer server(table);
            ADD_FAILURE() << "a table without index.html was accepted";
        } catch (const UserError& e) {
            EXPECT_STREQ(e.what(), "程序中没有编入页面（index.html）：请先构建页面，再重新编译 corvana-report。");
        }
    }
}

// A second server on a port in use is refused, not let in to share it.
TEST(PageServer, RefusesAPortInUse) {
    const RunningPageServer first(pageResources());
    PageServer second(pageResources());
    try {
        second.bind("127.0.0.1", first.port());
        ADD_FAILURE() << "bound a port in use";
    } catch (const UserError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "无法在 127.0.0.1:" + std::to_string(first.port()) + " 上启动服务：地址无效或端口已被占用。");
    }
    const auto res = request(first, "GET", "/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST(PageServer, StopBeforeRunEndsRunAtOnce) {
    PageServer server(pageResources());
    server.bind("127.0.0.1", 0);
    server.stop();
    EXPECT_TRUE(server.run());
}

// The connection stays open for the next request unless the client asks to
// close it (HTTP/1.0 closes by default).
TEST(PageServer, KeepsTheConnectionUnlessTheClientCloses) {
    const RunningPageServer server(pageResources());
    const struct {
        std::string request;
        bool staysOpen;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", false},
        {"GET / HTTP/1.0\r\n\r\n", false},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
    };
    for (const auto& c : cases) {
        TestConnection connection(server.port());
        ASSERT_TRUE(connection.send(c.request));
        const auto res = connection.receive();
        ASSERT_TRUE(res) << c.request;
        EXPECT_EQ(res->body, fixtureFile("/index.html")) << c.request;
        if (c.staysOpen) {
            EXPECT_FALSE(connection.closedWithin(200ms)) << c.request;
            EXPECT_TRUE(connection.request("GET", "/about")) << c.request;
        } else {
            EXPECT_TRUE(connection.closedWithin(2s)) << c.request;
        }
    }
}

// A request that cannot be read is answered with why, and the connection closes.
TEST(PageServer, RefusesUnreadableRequestsAndCloses) {
    const RunningPageServer server(pageResources());
    const struct {
        std::string request;
        int status;
    } cases[] = {
        {"NOT A REQUEST\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
        {"GET / HTTP/1.1\r\nX-Big: " + std::string(20'000, 'a') + "\r\n\r\n", 431},
        {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n", 413},
    };
    for (const auto& c : cases) {
        TestConnection connection(server.port());
        ASSERT_TRUE(connection.send(c.request));
        const auto res = connection.receive();
        ASSERT_TRUE(res) << c.status;
        EXPECT_EQ(res->status, c.status);
        EXPECT_EQ(res->header("Content-Security-Policy"), PAGE_CONTENT_SECURITY_POLICY) << c.status;
        EXPECT_TRUE(connection.closedWithin(2s)) << c.status;
    }
}

// Clients that stop halfway through their request line hold no thread: the
// next client is answered at once. (The bound is generous: it checks that
// nobody waits on the stalled clients, not how fast the answer is.)
TEST(PageServer, AnswersAClientWhileManyOthersStallMidRequest) {
    const RunningPageServer server(pageResources());
    std::vector<TestConnection> stalled;
    for (int i = 0; i < 64; ++i) {
        stalled.emplace_back(server.port(), "127.0.0." + std::to_string(2 + i / 8));
        ASSERT_TRUE(stalled.back().send("GET /index.ht"));
    }
    const auto start = Clock::now();
    const auto res = request(server, "GET", "/");
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, fixtureFile("/index.html"));
    EXPECT_LT(elapsed, 1s);
    // The stalled clients were held, not dropped: each is answered once it ends its request.
    for (auto& connection : stalled) {
        ASSERT_TRUE(connection.send("ml HTTP/1.1\r\nHost: x\r\n\r\n"));
        const auto late = connection.receive();
        ASSERT_TRUE(late);
        EXPECT_EQ(late->body, fixtureFile("/index.html"));
    }
}

// 200 clients on connections they keep, from 50 addresses, 5,000 requests in
// all: every response carries exactly the bytes of the resource table.
TEST(PageServer, ManyKeepAliveClientsGetEveryByteRight) {
    const RunningPageServer server(pageResources());
    struct Expected {
        std::string path;
        std::string mediaType;
        std::string stored;  // brotli, as in the table
        std::string plain;
        bool asset;
    };
    std::vector<Expected> expected;
    for (const std::string path : {"/", "/about", "/guide/", "/assets/index-T3stPage.js", "/assets/index-T3stPage.css",
                                   "/assets/corvana_core-T3stPage.wasm", "/no/such/file?x=1"}) {
        const Resource& resource = *findResource(pageResources(), path);
        expected.push_back({path, std::string(resource.mediaType), storedBytes(resource), decompress(resource),
                            resource.path.starts_with("/assets/")});
    }
    constexpr int CLIENTS = 200;
    constexpr int REQUESTS_EACH = 25;
    std::atomic<int> answered{0};
    std::mutex failuresLock;
    std::vector<std::string> failures;
    std::vector<std::thread> clients;
    for (int client = 0; client < CLIENTS; ++client) {
        clients.emplace_back([&, client] {
            auto fail = [&](const std::string& what) {
                const std::lock_guard lock(failuresLock);
                failures.push_back("client " + std::to_string(client) + ": " + what);
            };
            try {
                TestConnection connection(server.port(), "127.0.0." + std::to_string(10 + client % 50));
                for (int k = 0; k < REQUESTS_EACH; ++k) {
                    const Expected& e = expected[(client * 3 + k) % expected.size()];
                    const bool brotli = (client + k) % 2 == 0;
                    const bool head = (client + 2 * k) % 5 == 0;
                    HttpHeaders headers;
                    if (brotli) headers.emplace_back("Accept-Encoding", "gzip, br");
                    const auto res = connection.request(head ? "HEAD" : "GET", e.path, headers);
                    if (!res) return fail("no answer to " + e.path);
                    const std::string& bytes = brotli ? e.stored : e.plain;
                    if (res->status != 200 || res->body != (head ? "" : bytes) ||
                        res->header("Content-Length") != std::to_string(bytes.size()) ||
                        res->header("Content-Type") != e.mediaType ||
                        res->header("Content-Encoding") != (brotli ? "br" : "") ||
                        res->header("Cache-Control").starts_with("public") != e.asset) {
                        return fail("wrong answer to " + std::string(head ? "HEAD " : "GET ") + e.path);
                    }
                    ++answered;
                }
            } catch (const std::exception& error) {
                fail(error.what());
            }
        });
    }
    for (auto& thread : clients) thread.join();
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(answered, CLIENTS * REQUESTS_EACH);
}

// A connection that has not brought a request's complete headers within the
// deadline is closed, however it spends the time: silent, trickling bytes
// that keep it busy, or idle after its previous answer.
TEST(PageServer, ClosesAClientWhoseHeadersMissTheDeadline) {
    ServerLimits limits;
    limits.headerDeadline = 300ms;
    const RunningPageServer server(pageResources(), limits);
    const struct {
        std::string_view name;
        std::string opening;  // sent at once
        std::string drip;     // then sent every 50 ms
    } cases[] = {
        {"silent", "", ""},
        {"trickling a request line", "GET /", "a"},
        {"trickling header lines", "GET / HTTP/1.1\r\n", "X-Slow: 1\r\n"},
        {"idle after an answer", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", ""},
    };
    for (const auto& c : cases) {
        TestConnection connection(server.port());
        const auto start = Clock::now();
        ASSERT_TRUE(connection.send(c.opening));
        bool closed = false;
        while (!closed && Clock::now() - start < 5s) {
            connection.send(c.drip);
            closed = connection.closedWithin(50ms);
        }
        const auto elapsed = Clock::now() - start;
        EXPECT_TRUE(closed) << c.name;
        EXPECT_GE(elapsed, 250ms) << c.name;
    }
    // A slow client that completes its headers in time is answered.
    TestConnection slow(server.port());
    const std::string text = TestConnection::requestText("GET", "/about");
    for (std::size_t i = 0; i < text.size(); i += 8) {
        ASSERT_TRUE(slow.send(text.substr(i, 8)));
        std::this_thread::sleep_for(10ms);
    }
    const auto res = slow.receive();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, fixtureFile("/about.html"));
}

// At its address's cap, a new connection takes the place of that address's
// connection that has waited longest for a request, idle after an answer or
// with a request only partly sent; the others, and other addresses, go on.
TEST(PageServer, ANewConnectionTakesThePlaceOfItsAddressLongestWaiting) {
    ServerLimits limits;
    limits.connectionsPerAddress = 3;
    const struct {
        std::string_view name;
        std::string opening;  // what each held connection has sent
        std::string rest;     // what completes its request
    } cases[] = {
        {"idle after an answer", TestConnection::requestText("GET", "/"), TestConnection::requestText("GET", "/about")},
        {"half-open", "GET /ab", "out HTTP/1.1\r\nHost: x\r\n\r\n"},
    };
    for (const auto& c : cases) {
        const RunningPageServer server(pageResources(), limits);
        std::vector<TestConnection> held;
        for (int i = 0; i < 3; ++i) {
            held.emplace_back(server.port(), "127.0.0.2");
            ASSERT_TRUE(held.back().send(c.opening)) << c.name;
            if (c.opening.ends_with("\r\n\r\n")) ASSERT_TRUE(held.back().receive()) << c.name;
            std::this_thread::sleep_for(20ms);  // an order of waiting
        }
        TestConnection newcomer(server.port(), "127.0.0.2");
        const auto answer = newcomer.request("GET", "/");
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->body, fixtureFile("/index.html")) << c.name;
        EXPECT_TRUE(held[0].closedWithin(2s)) << c.name;
        for (std::size_t i = 1; i < held.size(); ++i) {
            ASSERT_TRUE(held[i].send(c.rest)) << c.name;
            const auto late = held[i].receive();
            ASSERT_TRUE(late) << c.name << " " << i;
            EXPECT_EQ(late->body, fixtureFile("/about.html")) << c.name << " " << i;
        }
        EXPECT_TRUE(TestConnection(server.port(), "127.0.0.3").request("GET", "/")) << c.name;
    }
}

// A connection in the middle of an answer never gives way: when all of an
// address's are, its newcomer waits, unread and never reset, and is answered
// once one ends; one that waits past the place deadline is closed. Beyond the
// cap in all, a newcomer waits in the system's queue until a place frees.
TEST(PageServer, ConnectionsInTheMiddleOfAnAnswerKeepTheirPlace) {
    std::mutex lock;
    std::vector<PendingAnswer> owed;
    ServerLimits limits;
    limits.connectionsPerAddress = 2;
    limits.connections = 3;
    limits.placeDeadline = 1500ms;
    const RunningPageServer server(pageResources(), limits, [&](PageServer& s) {
        s.route("/api/slow", [&](HttpRequest, PendingAnswer answer) {
            const std::lock_guard guard(lock);
            owed.push_back(std::move(answer));
        });
    });
    const auto answerAll = [&] {
        const std::lock_guard guard(lock);
        for (auto& answer : owed) answer.answer({200, {}, "done"});
        owed.clear();
    };
    const auto owedCount = [&] {
        const std::lock_guard guard(lock);
        return owed.size();
    };
    std::vector<TestConnection> busy;
    for (int i = 0; i < 2; ++i) {
        busy.emplace_back(server.port(), "127.0.0.2");
        ASSERT_TRUE(busy.back().send(TestConnection::requestText("GET", "/api/slow")));
    }
    for (auto start = Clock::now(); Clock::now() - start < 5s && owedCount() < 2;) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(owedCount(), 2u);

    // Past the place deadline: closed unanswered.
    TestConnection tooLate(server.port(), "127.0.0.2");
    ASSERT_TRUE(tooLate.send(TestConnection::requestText("GET", "/")));
    EXPECT_FALSE(tooLate.receive(false, 1000ms));
    EXPECT_TRUE(tooLate.closedWithin(2s));

    // Within it: answered once a place frees.
    TestConnection newcomer(server.port(), "127.0.0.2");
    ASSERT_TRUE(newcomer.send(TestConnection::requestText("GET", "/about")));
    EXPECT_FALSE(newcomer.receive(false, 300ms));
    answerAll();
    for (auto& connection : busy) {
        const auto res = connection.receive();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, "done");
    }
    const auto served = newcomer.receive();
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, fixtureFile("/about.html"));

    // The cap in all: three connections owed an answer; a fourth from another
    // address waits until one is answered.
    std::vector<TestConnection> all;
    for (const std::string address : {"127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
        all.emplace_back(server.port(), address);
        ASSERT_TRUE(all.back().send(TestConnection::requestText("GET", "/api/slow")));
    }
    for (auto start = Clock::now(); Clock::now() - start < 5s && owedCount() < 3;) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(owedCount(), 3u);
    TestConnection beyondAll(server.port(), "127.0.0.6");
    ASSERT_TRUE(beyondAll.send(TestConnection::requestText("GET", "/")));
    EXPECT_FALSE(beyondAll.receive(false, 300ms));
    answerAll();
    const auto late = beyondAll.receive();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->body, fixtureFile("/index.html"));
}

// A call centre behind one address (a reverse proxy, NAT): 100 browsers on
// kept connections beside 64 half-open connections, all from that address,
// under the default cap. No request is lost: a kept connection may close
// between two answers (the browser then asks again on a new one, as browsers
// do), but a new connection is never closed before its answer, and a normal
// request among the half-open ones is answered at once.
TEST(PageServer, ACallCentreBehindOneAddressLosesNoRequest) {
    const RunningPageServer server(pageResources());
    const std::string address = "127.0.0.2";
    std::vector<TestConnection> halfOpen;
    for (int i = 0; i < 64; ++i) {
        halfOpen.emplace_back(server.port(), address);
        ASSERT_TRUE(halfOpen.back().send("GET /index.ht"));
    }
    const auto start = Clock::now();
    const auto first = TestConnection(server.port(), address).request("GET", "/");
    EXPECT_LT(Clock::now() - start, 1s);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, fixtureFile("/index.html"));

    constexpr int CLIENTS = 100;
    constexpr int REQUESTS_EACH = 20;
    const std::string page = fixtureFile("/index.html"), about = fixtureFile("/about.html");
    std::atomic<int> answered{0}, lost{0};
    std::vector<std::thread> clients;
    for (int client = 0; client < CLIENTS; ++client) {
        clients.emplace_back([&, client] {
            std::optional<TestConnection> connection;
            int answeredHere = 0;
            for (int k = 0; k < REQUESTS_EACH; ++k) {
                const bool home = (client + k) % 2 == 0;
                for (int attempt = 0;; ++attempt) {
                    if (!connection) {
                        connection.emplace(server.port(), address);
                        answeredHere = 0;
                    }
                    const auto res = connection->request("GET", home ? "/" : "/about");
                    if (res && res->status == 200 && res->body == (home ? page : about)) {
                        ++answered;
                        ++answeredHere;
                        break;
                    }
                    connection.reset();
                    if (answeredHere == 0 || res || attempt >= 3) {  // a new connection closed, or a wrong answer
                        ++lost;
                        break;
                    }
                }
            }
        });
    }
    for (auto& thread : clients) thread.join();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(answered, CLIENTS * REQUESTS_EACH);
}

// An answer goes out as fast as its client takes it: a slow transfer that
// keeps moving lasts as long as it needs; a client that takes nothing for the
// progress deadline is closed. A file body is the part of the file asked.
TEST(PageServer, AnAnswerHasADeadlineOnProgressNotOnItsLength) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("corvana-file-body-" + std::to_string(getpid()));
    // Larger than what the system's buffers hold between the two ends.
    std::string bytes(32 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 2654435761u >> 13);
    std::ofstream(file, std::ios::binary) << bytes;
    ServerLimits limits;
    limits.progressDeadline = 300ms;
    struct Part {
        std::uint64_t offset, length;
    };
    const std::map<std::string, Part> parts = {
        {"/file/whole", {0, bytes.size()}}, {"/file/start", {0, 6 << 20}}, {"/file/part", {1000, 70000}}};
    const RunningPageServer server(pageResources(), limits, [&](PageServer& s) {
        s.route("/file/", [&](HttpRequest request, PendingAnswer answer) {
            const Part& part = parts.at(request.target);
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            answer.answer({200, {{"Content-Type", "application/octet-stream"}}, {},
                           std::make_shared<FileBody>(fd, part.offset, part.length)});
        });
    });
    const auto head = fetch(server.port(), "HEAD", "/file/whole");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->header("Content-Length"), std::to_string(bytes.size()));
    EXPECT_EQ(head->body, "");

    // 6 MiB at 3 MB/s: about 2 s, many times the deadline.
    TestConnection slow(server.port(), "127.0.0.1", 32 * 1024);
    ASSERT_TRUE(slow.send(TestConnection::requestText("GET", "/file/start")));
    slow.limitReading(3'000'000);
    const auto start = Clock::now();
    const auto first = slow.receive(false, 20s);
    ASSERT_TRUE(first);
    EXPECT_GT(Clock::now() - start, 1s);
    EXPECT_EQ(first->header("Content-Length"), std::to_string(6 << 20));
    EXPECT_TRUE(first->body == bytes.substr(0, 6 << 20));
    slow.limitReading(0);
    const auto part = slow.request("GET", "/file/part");  // the connection goes on
    ASSERT_TRUE(part);
    EXPECT_TRUE(part->body == bytes.substr(1000, 70000));

    TestConnection stopped(server.port(), "127.0.0.1", 32 * 1024);
    ASSERT_TRUE(stopped.send(TestConnection::requestText("GET", "/file/whole")));
    std::this_thread::sleep_for(1500ms);  // takes nothing meanwhile
    EXPECT_FALSE(stopped.receive(false, 5s));
    EXPECT_TRUE(stopped.closedWithin(2s));
    std::filesystem::remove(file);
}

// A route's handler keeps the request and answers it later from another
// thread; meanwhile the server answers everyone else.
TEST(PageServer, ARouteAnswersLaterWithoutHoldingUpTheOthers) {
    std::mutex lock;
    std::vector<std::pair<HttpRequest, PendingAnswer>> taken;
    const RunningPageServer server(pageResources(), {}, [&](PageServer& s) {
        s.route("/api/", [&](HttpRequest request, PendingAnswer answer) {
            const std::lock_guard guard(lock);
            taken.emplace_back(std::move(request), std::move(answer));
        });
    });
    TestConnection waiting(server.port());
    ASSERT_TRUE(waiting.send(TestConnection::requestText("POST", "/api/rewrite?id=7",
                                                         {{"Content-Type", "application/json"}}, R"({"text":"好"})")));
    EXPECT_FALSE(waiting.receive(false, 300ms));
    for (int i = 0; i < 5; ++i) {
        const auto res = request(server, "GET", "/about");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, fixtureFile("/about.html"));
    }
    std::thread answering([&] {
        const std::lock_guard guard(lock);
        ASSERT_EQ(taken.size(), 1u);
        const HttpRequest& request = taken[0].first;
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/api/rewrite?id=7");
        EXPECT_EQ(request.header("content-type"), "application/json");
        EXPECT_EQ(request.header("X-Absent"), "");
        EXPECT_EQ(request.body, R"({"text":"好"})");
        EXPECT_FALSE(taken[0].second.clientGone());
        taken[0].second.answer({201, {{"Content-Type", "application/json"}}, R"({"ok":true})"});
    });
    answering.join();
    const auto res = waiting.receive();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201);
    EXPECT_EQ(res->body, R"({"ok":true})");
    EXPECT_EQ(res->header("Content-Type"), "application/json");
    EXPECT_EQ(res->header("Content-Security-Policy"), PAGE_CONTENT_SECURITY_POLICY);
    // The connection goes on to its next request.
    const auto next = waiting.request("GET", "/");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, fixtureFile("/index.html"));
}

// A client that hangs up while its answer is owed is noticed, its place is
// freed, and the late answer goes nowhere; an answer dropped unanswered is a 500.
TEST(PageServer, ARouteLearnsThatItsClientHasGone) {
    std::mutex lock;
    std::vector<PendingAnswer> taken;
    ServerLimits limits;
    limits.connectionsPerAddress = 1;
    const RunningPageServer server(pageResources(), limits, [&](PageServer& s) {
        s.route("/api/slow", [&](HttpRequest, PendingAnswer answer) {
            const std::lock_guard guard(lock);
            taken.push_back(std::move(answer));
        });
        s.route("/api/dropped", [](HttpRequest, PendingAnswer) {});
        s.route("/api/throws", [](HttpRequest, PendingAnswer) { throw std::runtime_error("bug"); });
    });
    {
        TestConnection leaving(server.port(), "127.0.0.2");
        ASSERT_TRUE(leaving.send(TestConnection::requestText("GET", "/api/slow")));
        EXPECT_FALSE(leaving.receive(false, 200ms));
    }
    bool gone = false;
    for (const auto start = Clock::now(); !gone && Clock::now() - start < 5s;) {
        {
            const std::lock_guard guard(lock);
            gone = taken.size() == 1 && taken[0].clientGone();
        }
        if (!gone) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(gone);
    taken[0].answer({200, {}, "late"});
    // The address's one place is free again.
    TestConnection next(server.port(), "127.0.0.2");
    const auto res = next.request("GET", "/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    for (const std::string path : {"/api/dropped", "/api/throws"}) {
        const auto dropped = next.request("GET", path);
        ASSERT_TRUE(dropped) << path;
        EXPECT_EQ(dropped->status, 500) << path;
        EXPECT_EQ(dropped->header("Content-Security-Policy"), PAGE_CONTENT_SECURITY_POLICY) << path;
    }
}

// stop() from another thread ends run() and closes every connection, whatever
// each is doing.
TEST(PageServer, StopClosesEveryConnection) {
    std::vector<PendingAnswer> taken;
    PageServer server(pageResources());
    server.route("/api/", [&](HttpRequest, PendingAnswer answer) { taken.push_back(std::move(answer)); });
    const int port = server.bind("127.0.0.1", 0);
    bool ran = false;
    std::thread running([&] { ran = server.run(); });
    TestConnection halfway(port), owed(port), idle(port);
    ASSERT_TRUE(halfway.send("GET /ind"));
    ASSERT_TRUE(owed.send(TestConnection::requestText("GET", "/api/x")));
    ASSERT_TRUE(idle.request("GET", "/"));
    EXPECT_FALSE(owed.receive(false, 100ms));
    server.stop();
    running.join();
    EXPECT_TRUE(ran);
    for (TestConnection* connection : {&halfway, &owed, &idle}) EXPECT_TRUE(connection->closedWithin(2s));
}

}  // namespace
}  // namespace corvana::host
