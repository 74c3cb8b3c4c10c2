/*
 * Feeds JSON messages to handleBridgeMessage and compares what comes back as exact text. Two fake
 * facilities stand behind the bridge: one fails everything but the version, the other succeeds and
 * emits download events. A helper gathers replies and scripts separately, while the ordering test
 * puts both into one list. The last two tests check the text builders directly, without a bridge
 * message.
 */
#include "host/desktop_bridge.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvana::host {
namespace {

// A facility that cannot update: the version is its own, every other
// operation fails.
class NoUpdates final : public UpdateFacility {
public:
    explicit NoUpdates(std::string version) : version_(std::move(version)) {}
    // nullopt is how an operation reports failure. The bridge turns it into
    // {"ok":false,"error":"failed"}, which is distinct from a message it refuses itself.
    void check(int, Done done) override { done(std::nullopt); }
    void downloadAndInstall(Events, Done done) override { done(std::nullopt); }
    // The value handed to done is JSON text that goes unchanged into the reply, so the quotes are
    // added here: 1.1.0 becomes "1.1.0". Nothing is escaped, so the version must hold no quote or
    // backslash.
    void version(Done done) override { done("\"" + version_ + "\""); }
    void restart(Done done) override { done(std::nullopt); }

private:
    std::string version_;
};

// Keeps the two kinds of output apart so that each can be counted. The order between a reply and a
// script is lost here.
struct Exchange {
    std::vector<std::string> replies;
    std::vector<std::string> scripts;
};

// Both lambdas write to the local `e`, so a facility used here must call done and its events
// before it returns, as both fakes do.
Exchange call(std::string_view message, UpdateFacility& updates) {
    Exchange e;
    handleBridgeMessage(
        message, updates, [&](std::string reply) { e.replies.push_back(std::move(reply)); },
        [&](std::string script) { e.scripts.push_back(std::move(script)); });
    return e;
}

TEST(DesktopBridge, AFacilityThatCannotUpdateAnswersOnlyTheVersion) {
    NoUpdates updates("1.1.0");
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
        // Each message gets exactly one reply. The assertion also stops the test before replies[0]
        // is read from an empty vector.
        ASSERT_EQ(e.replies.size(), 1u) << c.message;
        EXPECT_EQ(e.replies[0], c.reply) << c.message;
        // Naming a channel produces no script by itself; this facility emits no events, so even
        // the case with channel 3 must stay silent.
        EXPECT_TRUE(e.scripts.empty()) << c.message;
    }
}

TEST(DesktopBridge, AnythingElseIsRefused) {
    NoUpdates updates("1.1.0");
    const struct {
        std::string_view message;
        // The reason as it stands inside the JSON reply, so its quotes are already escaped: the
        // operation exit appears as \"exit\".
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
        ASSERT_EQ(e.replies.size(), 1u) << c.message;
        // A refusal carries a reason beside the error, and the whole text is compared. The version
        // would succeed with this facility, so the case "Version" also shows that operation names
        // are matched by case.
        EXPECT_EQ(e.replies[0], R"({"ok":false,"error":"refused","reason":")" + std::string(c.reason) + "\"}")
            << c.message;
    }
}

// A facility that downloads in three chunks and then succeeds.
class ScriptedUpdates final : public UpdateFacility {
public:
    // Echoes the timeout, so the reply proves which number reached the facility.
    void check(int timeoutMs, Done done) override { done(R"({"version":"1.2.0","timeoutMs":)" + std::to_string(timeoutMs) + "}"); }
    void downloadAndInstall(Events events, Done done) override {
        // The total announced here equals the chunks that follow: 3 times 100 is 300.
        events({DownloadEvent::Kind::started, 300});
        for (int i = 0; i < 3; ++i) events({DownloadEvent::Kind::progress, 100});
        events({DownloadEvent::Kind::finished, std::nullopt});
        // Comes after the last event, because the test expects the reply to close the exchange.
        // "null" is a JSON value and so means success, unlike std::nullopt.
        done("null");
    }
    void version(Done done) override { done(R"("9.9.9")"); }
    void restart(Done done) override { done("null"); }
};

TEST(DesktopBridge, DownloadEventsReachTheirChannelInOrderBeforeTheReply) {
    ScriptedUpdates updates;
    // One list takes both outputs, since the order between them is what is tested; the prefix
    // "reply " tells the two apart.
    std::vector<std::string> order;
    handleBridgeMessage(
        R"({"operation":"downloadAndInstall","channel":4})", updates,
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
    EXPECT_EQ(call(R"({"operation":"check","timeoutMs":15000})", updates).replies[0],
              R"({"ok":true,"value":{"version":"1.2.0","timeoutMs":15000}})");
}

TEST(DesktopBridge, StartedWithoutALength) {
    // An unknown length leaves contentLength out altogether; it is not written as 0 or null.
    EXPECT_EQ(downloadEventJson({DownloadEvent::Kind::started, std::nullopt}), R"({"event":"Started"})");
}

TEST(DesktopBridge, TheMarkCarriesTheServerAsJsonText) {
    const std::string script = hostMarkScript("https://corvana.invalid");
    EXPECT_NE(script.find(R"(serverBaseUrl: "https://corvana.invalid")"), std::string::npos);
    EXPECT_NE(script.find("window.webkit.messageHandlers.corvana;"), std::string::npos);
    EXPECT_NE(script.find("Object.freeze"), std::string::npos);
    // A quote or a line break in the setting cannot end the string early.
    const std::string odd = hostMarkScript("https://a\"b\n");
    // The raw string expects a backslash before the quote and a backslash followed by n, where the
    // argument held a bare quote and a real line break.
    EXPECT_NE(odd.find(R"(serverBaseUrl: "https://a\"b\n")"), std::string::npos);
}

}  // namespace
}  // namespace corvana::host
