// The places the page server's connections hold: a newcomer beyond a cap
// takes the place of the connection that has made no progress the longest,
// or waits for one, and is never reset; no group of clients locks the others
// out; an answer's client that takes nothing is closed the progress deadline
// after the last byte it took.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/resources/page_resources.h"
#include "host/server/page_server.h"
#include "host/server/page_server_test_support.h"

namespace corvana::host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far more than the system's buffers hold between the two ends.
const std::string LARGE(16 << 20, 'd');

void addLargeRoute(PageServer& server) {
    server.route("/large", [](HttpRequest, PendingAnswer answer) { answer.answer({200, {}, LARGE}); });
}

// Every place in all is held, each in its own way; a newcomer from another
// address is answered, in the place of the one that has made no progress
// the longest.
TEST(PageServerPlaces, NoGroupLocksTheOthersOutAtTheCapInAll) {
    ServerLimits limits;
    limits.connections = 6;
    const struct {
        std::string_view name;
        std::string sent;   // by each holder
        bool readsAnswer;   // a holder reads its (short) answer
    } cases[] = {
        {"answers their clients take no byte of", TestConnection::requestText("GET", "/large"), false},
        {"requests only partly sent", "GET /ab", false},
        {"idle after an answer", TestConnection::requestText("GET", "/about"), true},
    };
    for (const auto& c : cases) {
        const RunningPageServer server(pageResources(), limits, addLargeRoute);
        std::vector<TestConnection> holders;
        for (int i = 0; i < 6; ++i) {
            holders.emplace_back(server.port(), "127.0.1." + std::to_string(1 + i % 3), 4096);
            ASSERT_TRUE(holders.back().send(c.sent)) << c.name;
            if (c.readsAnswer) ASSERT_TRUE(holders.back().receive()) << c.name;
            std::this_thread::sleep_for(20ms);  // an order of holding
        }
        const auto start = Clock::now();
        TestConnection newcomer(server.port(), "127.0.2.1");
        const auto answer = newcomer.request("GET", "/");
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->body, fixtureFile("/index.html")) << c.name;
        EXPECT_LT(Clock::now() - start, 5s) << c.name;
        if (c.readsAnswer || c.sent.starts_with("GET /ab")) {
            EXPECT_TRUE(holders[0].closedWithin(1s)) << c.name;  // the first to hold
        } else {
            // Their clients stopped taking at about the same time: one of them
            // gives way, reset, its bytes dropped.
            int reset = 0;
            for (auto& holder : holders) reset += holder.resetWithin(100ms) ? 1 : 0;
            EXPECT_GE(reset, 1) << c.name;
        }
    }
}

// Behind one address at its cap, a newcomer that has sent nothing yet keeps
// its place, and one that sends its request while every place is taken waits
// for a place, unread, instead of being reset; it is answered once one of
// the others has its answer (which says that the connection closes).
TEST(PageServerPlaces, NewcomersBehindOneAddressWaitInsteadOfBeingReset) {
    ServerLimits limits;
    limits.connectionsPerAddress = 2;
    const RunningPageServer server(pageResources(), limits);
    const std::string address = "127.0.3.1";
    TestConnection first(server.port(), address), second(server.port(), address);
    std::this_thread::sleep_for(100ms);  // connected, nothing sent yet (a browser a moment before its request)
    TestConnection third(server.port(), address);
    ASSERT_TRUE(third.send(TestConnection::requestText("GET", "/about")));
    EXPECT_FALSE(third.receive(false, 300ms));
    for (TestConnection* early : {&first, &second}) {
        const auto answer = early->request("GET", "/");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, fixtureFile("/index.html"));
    }
    const auto late = third.receive();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->body, fixtureFile("/about.html"));
}

// The progress deadline counts from the last byte the client took, not from
// the answer's start: a client that takes a little, then nothing, is closed
// about one deadline after it stopped.
TEST(PageServerPlaces, TheProgressDeadlineCountsFromTheLastByteTaken) {
    ServerLimits limits;
    limits.progressDeadline = 2s;
    const RunningPageServer server(pageResources(), limits, addLargeRoute);
    TestConnection client(server.port(), "127.0.0.1", 4096);
    ASSERT_TRUE(client.send(TestConnection::requestText("GET", "/large")));
    const auto start = Clock::now();
    client.limitReading(200'000);
    EXPECT_FALSE(client.receive(false, 1200ms));  // takes a little for 1.2 s, then stops
    const auto stopped = Clock::now();
    EXPECT_FALSE(client.resetWithin(1500ms));
    EXPECT_TRUE(client.resetWithin(2500ms));
    const auto closedAfter = Clock::now() - stopped;
    EXPECT_GT(closedAfter, 1500ms);
    EXPECT_LT(closedAfter, 3500ms) << "measured from the answer's start: " << (Clock::now() - start).count();
}

}  // namespace
}  // namespace corvana::host
