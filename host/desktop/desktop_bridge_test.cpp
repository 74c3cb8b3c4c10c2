/*
 * Tests the bridge through its public methods, with small facilities in place of a real updater.
 * The facilities answer before their method returns, so a test can look at replies, scripts and
 * log lines as soon as the bridge has been called. The tests cover the exact reply texts, the
 * order of download events, which documents are answered, what is logged and how often, and the
 * generated page script.
 */
#include "host/desktop/desktop_bridge.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/desktop/desktop_policy.h"

namespace corvana::host {
namespace {

// A facility that cannot update: the version is its own, every other
// operation fails.
class NoUpdates final : public UpdateFacility {
public:
    // The version is given as plain text; version() adds the quotes.
    explicit NoUpdates(std::string version) : version_(std::move(version)) {}
    // An empty optional is what the bridge turns into the "failed" reply.
    void check(int, Done done) override { done(std::nullopt); }
    void downloadAndInstall(Events, Done done) override { done(std::nullopt); }
    // The bridge inserts the value unescaped, so the quotes have to be part of it: 1.1.0 is handed
    // over as "1.1.0" with them.
    void version(Done done) override { done("\"" + version_ + "\""); }
    void restart(Done done) override { done(std::nullopt); }

private:
    // Must hold nothing that JSON would need to escape, since it is only wrapped in quotes.
    std::string version_;
};

// Each list keeps its own order, but how replies and scripts interleave is lost; the test of that
// order records both in one list.
struct Exchange {
    std::vector<std::string> replies;
    std::vector<std::string> scripts;
};

// Lies under SCHEME_PAGE_ORIGIN, the origin that call() gives its bridge, so messages count as the
// page's unless a test names another document.
constexpr std::string_view PAGE = "corvana://app/index.html";

// One message through a bridge that logs into `log`, from the document at `document`.
Exchange call(std::string_view message, UpdateFacility& updates, std::string_view document = PAGE,
              std::vector<std::string>* log = nullptr) {
    // The callbacks refer to this local, so call() suits only facilities that answer at once. The
    // bridge is new each time too, so its log-once flags start unset.
    Exchange e;
    DesktopBridge bridge(updates, std::string(SCHEME_PAGE_ORIGIN), [&](const std::string& line) {
        // Without a list the lines are dropped, for tests that do not look at the log.
        if (log) log->push_back(line);
    });
    bridge.receive(
        document, message, [&](std::string reply) { e.replies.push_back(std::move(reply)); },
        [&](std::string script) { e.scripts.push_back(std::move(script)); });
    return e;
}

TEST(DesktopBridge, AFacilityThatCannotUpdateAnswersOnlyTheVersion) {
    NoUpdates updates("1.1.0");
    // The download appears with and without a channel, because the channel must make no difference
    // to the reply.
    const struct {
        std::string_view message;
        std::string_view reply;
    } cases[] = {
        {R"({"operation":"version"})", R"({"ok":true,"value":"1.1.0"})"},
        {R"({"operation":"check","timeoutMs":15000})", R"({"ok":false,"error":"failed"})"},
        {R"({"operation":"downloadAndInstall","channel":3})", R"({"ok":false,"error":"failed"})"},
        {R"({"operation":"downloadAndInstall"})", R"({"ok":false,"error":"failed"})"},
        {R"({"operation":"restart"})", R"({"ok":false,"error":"failed"})"},
    };
    for (const auto& c : cases) {
        const Exchange e = call(c.message, updates);
        // An assertion and not an expectation, since the next line reads element 0, which an empty
        // list does not have.
        ASSERT_EQ(e.replies.size(), 1u) << c.message;
        EXPECT_EQ(e.replies[0], c.reply) << c.message;
        // This facility fails without sending an event, so even the row with channel 3 must
        // produce no script.
        EXPECT_TRUE(e.scripts.empty()) << c.message;
    }
}

TEST(DesktopBridge, AnythingElseIsRefused) {
    NoUpdates updates("1.1.0");
    // The reasons are written as they stand inside the JSON reply, with inner quotes already
    // escaped, because the check below joins them in as they are. "Version" shows that names are
    // matched by case, and the timeouts of "15000", 0 and 1.5 show a wrong type, a value below the
    // range and a fraction.
    const struct {
        std::string_view message;
        std::string_view reason;
    } cases[] = {
        {"", "the message is not a JSON object"},
        {"not json", "the message is not a JSON object"},
        {R"(["version"])", "the message is not a JSON object"},
        {"{}", "the message names no operation"},
        {R"({"operation":7})", "the message names no operation"},
        {R"({"operation":"exit"})", R"(unknown operation \"exit\")"},
        {R"({"operation":"install"})", R"(unknown operation \"install\")"},
        {R"({"operation":"Version"})", R"(unknown operation \"Version\")"},
        {R"({"operation":"check"})", "check needs timeoutMs, a whole number of milliseconds from 1 to 600000"},
        {R"({"operation":"check","timeoutMs":"15000"})", "check needs timeoutMs, a whole number of milliseconds from 1 to 600000"},
        {R"({"operation":"check","timeoutMs":0})", "check needs timeoutMs, a whole number of milliseconds from 1 to 600000"},
        {R"({"operation":"check","timeoutMs":1.5})", "check needs timeoutMs, a whole number of milliseconds from 1 to 600000"},
        {R"({"operation":"downloadAndInstall","channel":-1})", "channel must be a positive whole number"},
    };
    for (const auto& c : cases) {
        const Exchange e = call(c.message, updates);
        // A refusal to the page is still an answer: exactly one reply, unlike the silence that a
        // foreign document gets.
        ASSERT_EQ(e.replies.size(), 1u) << c.message;
        EXPECT_EQ(e.replies[0], R"({"ok":false,"error":"refused","reason":")" + std::string(c.reason) + "\"}")
            << c.message;
    }
}

// A facility that downloads in three chunks and then succeeds.
class ScriptedUpdates final : public UpdateFacility {
public:
    // Echoes the timeout, so a test can see that the number in the message reached the facility.
    void check(int timeoutMs, Done done) override { done(R"({"version":"1.2.0","timeoutMs":)" + std::to_string(timeoutMs) + "}"); }
    void downloadAndInstall(Events events, Done done) override {
        // Follows the contract of the interface: the events go out first and done is called once,
        // last. Five events in all: started, three times progress, finished.
        events({DownloadEvent::Kind::started, startedLength});
        // Three chunks of 100 add up to the 300 announced by default.
        for (int i = 0; i < 3; ++i) events({DownloadEvent::Kind::progress, 100});
        events({DownloadEvent::Kind::finished, std::nullopt});
        // The JSON text null, which is a success without a value; an empty optional would be a
        // failure.
        done("null");
    }
    void version(Done done) override { done(R"("9.9.9")"); }
    void restart(Done done) override { done("null"); }
    // Public so that a test can clear it before the call.
    std::optional<long long> startedLength = 300;  // what the server said, if anything
};

TEST(DesktopBridge, DownloadEventsReachTheirChannelInOrderBeforeTheReply) {
    ScriptedUpdates updates;
    // Both callbacks write into this one list, which is what makes the order between events and
    // reply visible.
    std::vector<std::string> order;
    DesktopBridge bridge(updates, std::string(SCHEME_PAGE_ORIGIN), [](const std::string&) {});
    bridge.receive(
        PAGE, R"({"operation":"downloadAndInstall","channel":4})",
        [&](std::string reply) { order.push_back("reply " + reply); },
        [&](std::string script) { order.push_back(script); });
    const std::vector<std::string> expected = {
        R"(window.corvanaHost.deliver(4, {"event":"Started","contentLength":300});)",
        R"(window.corvanaHost.deliver(4, {"event":"Progress","chunkLength":100});)",
        R"(window.corvanaHost.deliver(4, {"event":"Progress","chunkLength":100});)",
        R"(window.corvanaHost.deliver(4, {"event":"Progress","chunkLength":100});)",
        R"(window.corvanaHost.deliver(4, {"event":"Finished"});)",
        R"(reply {"ok":true,"value":null})",
    };
    EXPECT_EQ(order, expected);
    // The value is an object here, so it must appear in the reply as JSON and not as a quoted
    // string.
    EXPECT_EQ(call(R"({"operation":"check","timeoutMs":15000})", updates).replies[0],
              R"({"ok":true,"value":{"version":"1.2.0","timeoutMs":15000}})");
}

TEST(DesktopBridge, OnlyThePagesOwnDocumentIsAnswered) {
    const struct {
        std::string_view document;
        bool page;
        // Left empty in the page's rows, where nothing may be logged.
        std::string_view logged;  // the origin the refusal names
    } cases[] = {
        {"corvana://app/index.html", true, ""},
        {"corvana://app/", true, ""},
        {"corvana://app", true, ""},
        {"corvana://app/?reload=1#top", true, ""},
        {"data:text/html,<script>corvanaHost.invoke('restart')</script>", false, "data:"},
        {"about:blank", false, "about:blank"},
        {"about:srcdoc#x", false, "about:srcdoc"},
        {"blob:corvana://app/5d0c1b2e-0c1e-4d4e-9a57-1f9b3a1e2c3d", false, "blob:"},
        {"https://corvana.invalid/desktop/", false, "https://corvana.invalid"},
        {"http://127.0.0.1:8080/index.html?x=1", false, "http://127.0.0.1:8080"},
        {"corvana://application/index.html", false, "corvana://application"},
        {"corvana://app.example.com/index.html", false, "corvana://app.example.com"},
        {"corvana://app:81/index.html", false, "corvana://app:81"},
        {"corvana://app@evil/index.html", false, "corvana://app@evil"},
        {"CORVANA://APP/index.html", false, "CORVANA://APP"},
        {"file:///home/user/report.html", false, "file://"},
        {"", false, "no document yet"},
    };
    for (const auto& c : cases) {
        // Facility, log and bridge are new for each row; with a shared bridge the second refusal
        // would go unlogged.
        ScriptedUpdates updates;
        std::vector<std::string> log;
        // A download with a channel is sent because it would leave traces in both lists, a reply
        // and five scripts, if a foreign document got through.
        const Exchange e = call(R"({"operation":"downloadAndInstall","channel":2})", updates, c.document, &log);
        if (c.page) {
            EXPECT_EQ(e.replies, std::vector<std::string>{R"({"ok":true,"value":null})"}) << c.document;
            EXPECT_EQ(e.scripts.size(), 5u) << c.document;
            EXPECT_TRUE(log.empty()) << c.document;
        } else {
            EXPECT_TRUE(e.replies.empty()) << c.document << ": answered";
            EXPECT_TRUE(e.scripts.empty()) << c.document << ": events delivered";
            // Comparing the whole list also proves that there was just one line.
            EXPECT_EQ(log, std::vector<std::string>{"corvana-desktop: refused a bridge message from a document that "
                                                    "is not the page (" + std::string(c.logged) +
                                                    "); later ones are refused without a word"})
                << c.document;
        }
    }
}

// Counts the operations that reach it.
class CountingUpdates final : public UpdateFacility {
public:
    // Counts before answering, so a call shows up even when its reply goes nowhere.
    void check(int, Done done) override { ++calls; done("null"); }
    void downloadAndInstall(Events, Done done) override { ++calls; done("null"); }
    void version(Done done) override { ++calls; done(R"("1.1.0")"); }
    void restart(Done done) override { ++calls; done("null"); }
    int calls = 0;
};

TEST(DesktopBridge, ARefusedDocumentReachesNoOperationAndIsLoggedOnce) {
    CountingUpdates updates;
    std::vector<std::string> log;
    std::vector<std::string> replies;
    // One bridge for the whole test, unlike call(), because the log-once flag has to last from
    // message to message.
    DesktopBridge bridge(updates, std::string(SCHEME_PAGE_ORIGIN), [&](const std::string& line) { log.push_back(line); });
    const auto receive = [&](std::string_view document, std::string_view message) {
        bridge.receive(
            document, message, [&](std::string reply) { replies.push_back(std::move(reply)); },
            [](std::string) {});
    };
    // Three documents with four messages each make twelve refusals. The text that is not JSON is
    // among them to show that a foreign document does not even learn that its message was
    // malformed.
    for (std::string_view document : {"data:text/html,x", "about:blank", "data:text/html,y"}) {
        for (std::string_view message : {R"({"operation":"restart"})", R"({"operation":"check","timeoutMs":1})",
                                         R"({"operation":"version"})", "not json"}) {
            receive(document, message);
        }
    }
    EXPECT_EQ(updates.calls, 0);
    EXPECT_TRUE(replies.empty());
    // Must hold before log[0] is read.
    ASSERT_EQ(log.size(), 1u);
    // The line names the origin of the first refused document; about:blank and the second data:
    // document add none.
    EXPECT_NE(log[0].find("(data:)"), std::string::npos) << log[0];

    // The page itself is still answered.
    receive(PAGE, R"({"operation":"version"})");
    // The list was empty until now, so this one reply belongs to the page's message.
    EXPECT_EQ(replies, std::vector<std::string>{R"({"ok":true,"value":"1.1.0"})"});
    // One operation out of thirteen messages: the earlier refusals have not blocked the page.
    EXPECT_EQ(updates.calls, 1);
    EXPECT_EQ(log.size(), 1u);
}

TEST(DesktopBridge, StartedWithoutALength) {
    ScriptedUpdates updates;
    // Stands for a server that gives no length.
    updates.startedLength = std::nullopt;
    const Exchange e = call(R"({"operation":"downloadAndInstall","channel":1})", updates);
    // Guards front(), which must not be called on an empty list.
    ASSERT_FALSE(e.scripts.empty());
    // The field is missing altogether, not null or 0.
    EXPECT_EQ(e.scripts.front(), R"(window.corvanaHost.deliver(1, {"event":"Started"});)");
}

TEST(DesktopBridge, TheMarkCarriesTheServerAsJsonTextOverEitherTransport) {
    const struct {
        BridgeTransport transport;
        std::string_view uses;
        // Text of the other transport, which must not appear: a window has only its own messaging
        // object, and touching the other would fail before the mark is defined.
        std::string_view never;
    } cases[] = {
        {BridgeTransport::scriptMessageReply, "window.webkit.messageHandlers.corvana;", "chrome.webview"},
        {BridgeTransport::webMessage, "window.chrome.webview;", "messageHandlers"},
    };
    for (const auto& c : cases) {
        // The parts around the transport are common, so the checks for the URL and the freeze are
        // the same in both rows.
        const std::string script = hostMarkScript("https://corvana.invalid", c.transport);
        EXPECT_NE(script.find(R"(serverBaseUrl: "https://corvana.invalid")"), std::string::npos);
        EXPECT_NE(script.find(c.uses), std::string::npos) << c.uses;
        EXPECT_EQ(script.find(c.never), std::string::npos) << c.never;
        EXPECT_NE(script.find("Object.freeze"), std::string::npos);
        // A quote or a line break in the setting cannot end the string early.
        const std::string odd = hostMarkScript("https://a\"b\n", c.transport);
        // In this raw string the backslashes are real characters: the script must hold the escaped
        // quote and a backslash with an n, not a line break.
        EXPECT_NE(odd.find(R"(serverBaseUrl: "https://a\"b\n")"), std::string::npos);
    }
}

// The webMessage transport: the page's envelope in, the reply's envelope out
// with the same request number, and the sender the runtime names checked as
// on the other transport.
TEST(DesktopBridge, WebMessagesAreAnsweredInTheirEnvelope) {
    NoUpdates updates("1.1.0");
    std::vector<std::string> log;
    DesktopBridge bridge(updates, std::string(RESERVED_HOST_PAGE_ORIGIN),
                         [&](const std::string& line) { log.push_back(line); });
    // Row order matters for the log checks at the end. Requests 7 and 8 show that a refusal of the
    // inner message is still posted under its number. The third row has no envelope, and the
    // fourth has its number as a string, so neither has a request to answer.
    const struct {
        std::string_view source;
        std::string_view envelope;
        std::string_view posted;  // empty: nothing posted
    } cases[] = {
        {"https://corvana-app.invalid/index.html", R"({"request":7,"message":"{\"operation\":\"version\"}"})",
         R"({"request":7,"reply":"{\"ok\":true,\"value\":\"1.1.0\"}"})"},
        {"https://corvana-app.invalid/", R"({"request":8,"message":"nonsense"})",
         R"({"request":8,"reply":"{\"ok\":false,\"error\":\"refused\",\"reason\":\"the message is not a JSON object\"}"})"},
        {"https://corvana-app.invalid/index.html", R"({"operation":"version"})", ""},
        {"https://corvana-app.invalid/index.html", R"({"request":"9","message":"{}"})", ""},
        {"https://evil.example/", R"({"request":1,"message":"{\"operation\":\"version\"}"})", ""},
        {"corvana://app/index.html", R"({"request":1,"message":"{\"operation\":\"version\"}"})", ""},
        {"https://evil.example/", "not json", ""},
    };
    // All rows share one bridge, so its two log-once flags carry over from row to row.
    for (const auto& c : cases) {
        std::vector<std::string> posted;
        bridge.receiveWebMessage(
            c.source, c.envelope, [&](std::string message) { posted.push_back(std::move(message)); },
            [](std::string) {});
        // An empty expectation means silence, both for malformed envelopes and for foreign
        // documents.
        if (c.posted.empty()) {
            EXPECT_TRUE(posted.empty()) << c.source << " " << c.envelope;
        } else {
            EXPECT_EQ(posted, std::vector<std::string>{std::string(c.posted)}) << c.envelope;
        }
    }
    // One line for the envelopes of the wrong form, one for the foreign senders.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find("no {request, message} envelope"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("(https://evil.example)"), std::string::npos) << log[1];
}

}  // namespace
}  // namespace corvana::host
