// How the page server reads what a client sends: the framing of a request's
// body, its Host and target, requests sent one after another without waiting,
// and a client that waits for 100 Continue.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/resources/page_resources.h"
#include "host/server/page_server.h"
#include "host/server/page_server_test_support.h"

namespace corvana::host {
namespace {

using namespace std::chrono_literals;

std::string get(std::string_view target, std::string_view headers = "Host: x\r\n") {
    return "GET " + std::string(target) + " HTTP/1.1\r\n" + std::string(headers) + "\r\n";
}

// The answers the server gives to the bytes, in order: the `expected` ones,
// and any more that come at once; then whether it closes the connection.
struct Exchange {
    std::vector<HttpReply> replies;
    bool closed = false;
};
Exchange exchange(int port, const std::string& bytes, std::size_t expected) {
    TestConnection connection(port);
    Exchange result;
    if (!connection.send(bytes)) return result;
    while (auto reply = connection.receive(false, result.replies.size() < expected ? 5000ms : 200ms)) {
        result.replies.push_back(*reply);
    }
    result.closed = connection.closedWithin(300ms);
    return result;
}

// The page's answer to a request the server cannot read, or a smuggled one:
// 400 with a short Chinese word, and the connection closes before anything
// behind the request is read as one.
TEST(PageServerRequests, ReadsOnlyRequestsWhoseFramingAndHostAreSound) {
    const RunningPageServer server(pageResources());
    const std::string smuggled = get("/about");
    const struct {
        std::string_view name;
        std::string bytes;
        std::vector<int> statuses;
        bool closes;
    } cases[] = {
        {"Transfer-Encoding xchunked", "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: xchunked\r\n\r\n" + smuggled,
         {400}, true},
        {"Transfer-Encoding gzip", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n" + smuggled, {400}, true},
        {"Transfer-Encoding identity", "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: identity\r\n\r\n" + smuggled,
         {400}, true},
        {"chunked, gzip", "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, gzip\r\n\r\n" + smuggled, {400}, true},
        {"chunked twice", "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled,
         {400}, true},
        {"chunked beside a length",
         "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled,
         {400}, true},
        {"chunked in HTTP/1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, {400}, true},
        // A body in chunks is read as a body, whatever the case and spaces of
        // its name: the page refuses the POST, then answers the next request.
        {"chunked", "POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding:  ChunkeD \r\n\r\n5\r\nhello\r\n0\r\n\r\n" + smuggled,
         {405, 200}, false},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", {400}, true},
        {"Host twice", get("/", "Host: x\r\nHost: y\r\n"), {400}, true},
        {"empty Host", get("/", "Host: \r\n"), {400}, true},
        {"Host with a space", get("/", "Host: a b\r\n"), {400}, true},
        {"Host with a path", get("/", "Host: x/y\r\n"), {400}, true},
        {"Host with a user", get("/", "Host: me@x\r\n"), {400}, true},
        {"Host port not a number", get("/", "Host: x:8o\r\n"), {400}, true},
        {"Host with a port", get("/", "Host: corvana.example:8080\r\n"), {200}, false},
        {"Host an IPv6 address", get("/", "Host: [::1]:8080\r\n"), {200}, false},
        {"HTTP/1.0 without a Host", "GET / HTTP/1.0\r\n\r\n", {200}, true},
    };
    for (const auto& c : cases) {
        const Exchange e = exchange(server.port(), c.bytes, c.statuses.size());
        std::vector<int> statuses;
        for (const auto& reply : e.replies) statuses.push_back(reply.status);
        EXPECT_EQ(statuses, c.statuses) << c.name;
        EXPECT_EQ(e.closed, c.closes) << c.name;
        if (!e.replies.empty() && e.replies[0].status == 400) {
            EXPECT_EQ(e.replies[0].body, "请求无法识别。\n") << c.name;
            EXPECT_EQ(e.replies[0].header("Content-Type"), "text/plain; charset=utf-8") << c.name;
        }
    }
}

// A target in absolute form asks for its path; requests sent one after
// another without waiting, with empty lines between them, are all answered,
// in order.
TEST(PageServerRequests, AnswersTargetsAndRequestsSentAhead) {
    const RunningPageServer server(pageResources());
    const std::string page = fixtureFile("/index.html"), about = fixtureFile("/about.html");
    const struct {
        std::string_view name;
        std::string bytes;
        std::vector<std::string> bodies;
    } cases[] = {
        {"absolute form", get("http://corvana.example/about"), {about}},
        {"absolute form, any case, with a query", get("HTTPS://corvana.example:8443/about?x=1"), {about}},
        {"absolute form without a path", get("http://corvana.example"), {page}},
        {"empty lines between", get("/about") + "\r\n\r\n" + get("/") + "\n" + get("/about"), {about, page, about}},
        {"an empty line first", "\r\n" + get("/about"), {about}},
    };
    for (const auto& c : cases) {
        const Exchange e = exchange(server.port(), c.bytes, c.bodies.size());
        std::vector<std::string> bodies;
        for (const auto& reply : e.replies) bodies.push_back(reply.body);
        EXPECT_TRUE(bodies == c.bodies) << c.name << ": " << bodies.size() << " answers";
    }
}

// A route's answers to requests sent ahead, each given later on another
// thread, go out in order; the bytes that come while an answer is owed wait
// their turn instead of ending the connection, and a stray empty line after a
// body is passed over.
TEST(PageServerRequests, ARouteAnswersRequestsSentAheadInOrder) {
    std::mutex lock;
    std::vector<std::thread> answering;
    const RunningPageServer server(pageResources(), {}, [&](PageServer& s) {
        s.route("/later/", [&](HttpRequest request, PendingAnswer answer) {
            const std::lock_guard guard(lock);
            answering.emplace_back([request = std::move(request), answer = std::move(answer)]() mutable {
                std::this_thread::sleep_for(30ms);
                answer.answer({200, {}, request.target + " " + request.body});
            });
        });
    });
    std::string twelve;
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        twelve += get("/later/" + std::to_string(i));
        expected.push_back("/later/" + std::to_string(i) + " ");
    }
    const struct {
        std::string_view name;
        std::string bytes;
        std::vector<std::string> bodies;
    } cases[] = {
        {"twelve in one write", twelve, expected},
        {"a POST and a stray empty line",
         "POST /later/p HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok\r\n", {"/later/p ok"}},
        {"a POST, an empty line, a GET",
         "POST /later/p HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\nok\r\n" + get("/later/g"),
         {"/later/p ok", "/later/g "}},
    };
    for (const auto& c : cases) {
        TestConnection connection(server.port());
        ASSERT_TRUE(connection.send(c.bytes)) << c.name;
        std::vector<std::string> bodies;
        while (bodies.size() < c.bodies.size()) {
            const auto reply = connection.receive();
            if (!reply) break;
            bodies.push_back(reply->body);
        }
        EXPECT_EQ(bodies, c.bodies) << c.name;
        EXPECT_FALSE(connection.closedWithin(200ms)) << c.name;
    }
    const std::lock_guard guard(lock);
    for (auto& thread : answering) thread.join();
}

// A client that sends "Expect: 100-continue" gets 100 Continue before it
// sends the body, then the answer; a body too large gets 413 without it.
TEST(PageServerRequests, TellsAClientThatWaitsToSendItsBody) {
    const RunningPageServer server(pageResources(), {}, [](PageServer& s) {
        s.route("/upload", [](HttpRequest request, PendingAnswer answer) {
            answer.answer({200, {}, std::to_string(request.body.size())});
        });
    });
    const std::string body(200'000, 'x');
    for (const std::string expect : {"100-continue", "100-Continue"}) {
        TestConnection connection(server.port());
        ASSERT_TRUE(connection.send("POST /upload HTTP/1.1\r\nHost: x\r\nExpect: " + expect +
                                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"));
        const auto go = connection.receive(false, 2s);
        ASSERT_TRUE(go) << expect;
        EXPECT_EQ(go->status, 100) << expect;
        ASSERT_TRUE(connection.send(body));
        const auto done = connection.receive();
        ASSERT_TRUE(done) << expect;
        EXPECT_EQ(done->status, 200);
        EXPECT_EQ(done->body, std::to_string(body.size()));
    }
    TestConnection tooLarge(server.port());
    ASSERT_TRUE(tooLarge.send("POST /upload HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 2000000\r\n\r\n"));
    const auto refused = tooLarge.receive();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    EXPECT_EQ(refused->body, "请求内容过大。\n");
}

// The server's own answers on a route's path take the route's form, and a
// header a route gives with a control character in its value is left out.
TEST(PageServerRequests, OwnAnswersTakeTheRoutesForm) {
    const RunningPageServer server(pageResources(), {}, [](PageServer& s) {
        RouteOptions options;
        options.ownAnswer = [](int status, std::string_view message) {
            return HttpResponse{status, {{"Content-Type", "application/json"}}, "{\"error\":\"" + std::string(message) + "\"}"};
        };
        s.route("/api/", [](HttpRequest, PendingAnswer) {}, options);  // drops every answer
        s.route("/odd", [](HttpRequest, PendingAnswer answer) {
            answer.answer({200, {{"Content-Type", "text/plain\x01evil"}, {"X-Fine", "a\tb"}}, "odd"});
        });
    });
    const auto dropped = exchange(server.port(), get("/api/x"), 1);
    ASSERT_EQ(dropped.replies.size(), 1u);
    EXPECT_EQ(dropped.replies[0].status, 500);
    EXPECT_EQ(dropped.replies[0].body, "{\"error\":\"服务器内部错误。\"}");
    const auto unreadable = exchange(server.port(), get("/api/x", "Host: a b\r\n"), 1);
    ASSERT_EQ(unreadable.replies.size(), 1u);
    EXPECT_EQ(unreadable.replies[0].status, 400);
    EXPECT_EQ(unreadable.replies[0].body, "{\"error\":\"请求无法识别。\"}");
    EXPECT_EQ(unreadable.replies[0].header("Content-Type"), "application/json");
    const auto odd = exchange(server.port(), get("/odd"), 1);
    ASSERT_EQ(odd.replies.size(), 1u);
    EXPECT_FALSE(odd.replies[0].has("Content-Type"));
    EXPECT_EQ(odd.replies[0].header("X-Fine"), "a\tb");
}

}  // namespace
}  // namespace corvana::host
