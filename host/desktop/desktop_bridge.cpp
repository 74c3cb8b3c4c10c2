/*
 * Carries calls from the page to the update facility and the answers back. The generated script
 * gives the page an invoke function that sends JSON over one of two transports; on the host's side
 * a message first has its document's origin checked, is then read into a call, and only then
 * reaches the facility. Answers return through callbacks that hold copies of what they need, so
 * the facility may answer after the receiving method has returned. Web messages are unwrapped from
 * their envelope and then take the same path.
 */
#include "host/desktop/desktop_bridge.h"

#include <algorithm>
#include <variant>

#include "host/desktop/desktop_policy.h"
#include "output/json_text.h"

namespace corvana::host {

namespace {

// Equals 600000, the figure that the refusal text in readBridgeMessage spells out; change both
// together.
constexpr int LONGEST_CHECK_MS = 10 * 60 * 1000;

// A document's origin as the log names it: the scheme with the host and
// port, or the scheme alone (about:blank whole), never a path or the data
// of a data: address.
std::string originForLog(std::string_view url) {
    // An empty address has no scheme to name, so it gets words of its own.
    if (url.empty()) return "no document yet";
    // Cuts the query and the fragment: about:srcdoc#x is logged as about:srcdoc.
    if (url.starts_with("about:")) return std::string(url.substr(0, url.find_first_of("?#")));
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return "an address without a scheme";
    if (url.substr(colon).starts_with("://")) {
        return std::string(url.substr(0, std::min(url.find_first_of("/?#", colon + 3), colon + 3 + 100)));
    }
    // Keeps the colon, so data:text/html gives "data:"; a longer scheme is cut to 41 characters to
    // keep the log line short.
    return std::string(url.substr(0, std::min<std::size_t>(colon, 40) + 1));
}

}  // namespace

namespace {

// The page's side of the transport: `send(text)` hands one message to the
// host and resolves with the host's reply text.
std::string transportScript(BridgeTransport transport) {
    // This handler's postMessage already returns a promise of the reply, so no matching of
    // requests is needed.
    if (transport == BridgeTransport::scriptMessageReply) {
        return "  const handler = window.webkit.messageHandlers." + std::string(BRIDGE_HANDLER_NAME) + ";\n"
               "  const send = (text) => handler.postMessage(text);\n";
    }
    // Posting here returns no reply, so each message gets a number and its resolver waits in a map
    // under it. An answer that is not a string, does not parse or has an unknown number is
    // ignored, and the entry is deleted before resolving, so a second answer to the same number
    // has no effect.
    return "  const webview = window.chrome.webview;\n"
           "  const waiting = new Map();\n"
           "  let lastRequest = 0;\n"
           "  webview.addEventListener('message', (event) => {\n"
           "    if (typeof event.data !== 'string') return;\n"
           "    let answer;\n"
           "    try { answer = JSON.parse(event.data); } catch { return; }\n"
           "    const resolve = answer && waiting.get(answer.request);\n"
           "    if (!resolve || typeof answer.reply !== 'string') return;\n"
           "    waiting.delete(answer.request);\n"
           "    resolve(answer.reply);\n"
           "  });\n"
           "  const send = (text) => new Promise((resolve) => {\n"
           "    const request = ++lastRequest;\n"
           "    waiting.set(request, resolve);\n"
           "    webview.postMessage(JSON.stringify({ request, message: text }));\n"
           "  });\n";
}

}  // namespace

// The outer function keeps the channel map and counters out of the page's reach; only the frozen
// object becomes global. The server's URL goes in as JSON text, so quotes and line breaks in it
// stay inside the string.
std::string hostMarkScript(std::string_view serverBaseUrl, BridgeTransport transport) {
    // In invoke, the operation is assigned last, so an option of the same name cannot replace it.
    // The callback is registered before sending, because events come ahead of the reply, and is
    // removed on success and on failure alike; an event for a removed channel is dropped.
    return "(() => {\n"
           "  'use strict';\n" +
           transportScript(transport) +
           "  const channels = new Map();\n"
           "  let lastChannel = 0;\n"
           "  const invoke = (operation, options, onEvent) => {\n"
           "    const message = Object.assign({}, options, { operation });\n"
           "    if (typeof onEvent === 'function') {\n"
           "      message.channel = ++lastChannel;\n"
           "      channels.set(message.channel, onEvent);\n"
           "    }\n"
           "    const settle = () => channels.delete(message.channel);\n"
           "    return send(JSON.stringify(message)).then((text) => {\n"
           "      settle();\n"
           "      const reply = JSON.parse(text);\n"
           "      if (reply.ok) return reply.value;\n"
           "      throw new Error(reply.reason ? reply.error + ': ' + reply.reason : reply.error);\n"
           "    }, (error) => { settle(); throw error; });\n"
           "  };\n"
           "  const deliver = (channel, event) => {\n"
           "    const onEvent = channels.get(channel);\n"
           "    if (onEvent) onEvent(event);\n"
           "  };\n"
           "  Object.defineProperty(window, 'corvanaHost', {\n"
           "    value: Object.freeze({ serverBaseUrl: " + jsonText(Json(std::string(serverBaseUrl))) + ", invoke, deliver }),\n"
           "    enumerable: false, configurable: false, writable: false,\n"
           "  });\n"
           "})();\n";
}

namespace {

// A call of the page, once read.
struct BridgeCall {
    // Has no default of its own: readBridgeMessage must set it on each path that returns a call.
    enum class Operation { check, downloadAndInstall, version, restart } operation;
    int timeoutMs = 0;  // check: how long the check may take
    int channel = 0;    // downloadAndInstall: where its events go (0: nowhere)
};

// The call in a message, or the reason it is refused.
std::variant<BridgeCall, std::string> readBridgeMessage(std::string_view message) {
    // With exceptions turned off, malformed or empty text gives a discarded value, which is no
    // object and so meets the same refusal as an array.
    const Json json = Json::parse(message, nullptr, false);
    if (!json.is_object()) return std::string("the message is not a JSON object");
    const auto operation = json.find("operation");
    if (operation == json.end() || !operation->is_string()) return std::string("the message names no operation");
    const std::string name = operation->get<std::string>();
    BridgeCall call{};
    if (name == "check") {
        call.operation = BridgeCall::Operation::check;
        const auto timeout = json.find("timeoutMs");
        // The type is tested before the range, so "15000" and 1.5 are refused without being
        // compared, and the range before the conversion, so the number fits an int.
        if (timeout == json.end() || !timeout->is_number_integer() || *timeout <= 0 || *timeout > LONGEST_CHECK_MS) {
            return std::string("check needs timeoutMs, a whole number of milliseconds from 1 to 600000");
        }
        call.timeoutMs = timeout->get<int>();
    } else if (name == "downloadAndInstall") {
        call.operation = BridgeCall::Operation::downloadAndInstall;
        const auto channel = json.find("channel");
        // A missing channel is allowed and leaves 0, while a channel of 0 sent by the page is
        // refused, so 0 can only mean that nobody listens.
        if (channel != json.end()) {
            if (!channel->is_number_integer() || *channel <= 0 || *channel > 1'000'000'000) {
                return std::string("channel must be a positive whole number");
            }
            call.channel = channel->get<int>();
        }
    } else if (name == "version") {
        call.operation = BridgeCall::Operation::version;
    } else if (name == "restart") {
        call.operation = BridgeCall::Operation::restart;
    } else {
        // Quoted as JSON text, so control characters in the name are escaped in the reason.
        return "unknown operation " + jsonText(Json(name));
    }
    return call;
}

// The value is pasted in unescaped, so it must already be valid JSON: a version has to arrive with
// its quotes.
std::string bridgeValueReply(std::string_view valueJson) {
    return R"({"ok":true,"value":)" + std::string(valueJson) + "}";
}

std::string bridgeFailedReply() { return R"({"ok":false,"error":"failed"})"; }

std::string bridgeRefusedReply(std::string_view reason) {
    return jsonText(Json{{"ok", false}, {"error", "refused"}, {"reason", std::string(reason)}});
}

// A missing length is left out of Started but becomes 0 in Progress. Finished leaves the switch
// for the return at the end.
std::string downloadEventJson(const DownloadEvent& event) {
    switch (event.kind) {
        case DownloadEvent::Kind::started:
            return event.length ? jsonText(Json{{"event", "Started"}, {"contentLength", *event.length}})
                                : R"({"event":"Started"})";
        case DownloadEvent::Kind::progress:
            return jsonText(Json{{"event", "Progress"}, {"chunkLength", event.length.value_or(0)}});
        case DownloadEvent::Kind::finished:
            break;
    }
    return R"({"event":"Finished"})";
}

// The script that hands one event to the page's callback of `channel`.
std::string deliveryScript(int channel, const DownloadEvent& event) {
    // The event's JSON text serves directly as an object literal in the script.
    return "window.corvanaHost.deliver(" + std::to_string(channel) + ", " + downloadEventJson(event) + ");";
}

void handleBridgeMessage(std::string_view message, UpdateFacility& updates,
                         const std::function<void(std::string reply)>& reply,
                         const std::function<void(std::string script)>& deliver) {
    const auto read = readBridgeMessage(message);
    if (const auto* refusal = std::get_if<std::string>(&read)) {
        reply(bridgeRefusedReply(*refusal));
        return;
    }
    const BridgeCall call = std::get<BridgeCall>(read);
    // Captures a copy of reply, since the facility may keep this answer and call it after the
    // reference has expired.
    auto answer = [reply](std::optional<std::string> value) {
        reply(value ? bridgeValueReply(*value) : bridgeFailedReply());
    };
    switch (call.operation) {
        case BridgeCall::Operation::check:
            updates.check(call.timeoutMs, answer);
            break;
        case BridgeCall::Operation::downloadAndInstall:
            updates.downloadAndInstall(
                [deliver, channel = call.channel](const DownloadEvent& event) {
                    // Without a channel the download still runs and is answered; only its events
                    // are dropped.
                    if (channel != 0) deliver(deliveryScript(channel, event));
                },
                answer);
            break;
        case BridgeCall::Operation::version:
            updates.version(answer);
            break;
        case BridgeCall::Operation::restart:
            updates.restart(answer);
            break;
    }
}

}  // namespace

void DesktopBridge::receive(std::string_view documentUrl, std::string_view message,
                            const std::function<void(std::string reply)>& reply,
                            const std::function<void(std::string script)>& deliver) {
    // Comes before any parsing, so nothing in a foreign message can influence the outcome.
    if (!hostPathOf(documentUrl, pageOrigin_).ok) {
        if (!refusalLogged_) {
            refusalLogged_ = true;
            log_("corvana-desktop: refused a bridge message from a document that is not the page (" +
                 originForLog(documentUrl) + "); later ones are refused without a word");
        }
        return;
    }
    handleBridgeMessage(message, updates_, reply, deliver);
}

void DesktopBridge::receiveWebMessage(std::string_view documentUrl, std::string_view envelope,
                                      const std::function<void(std::string message)>& post,
                                      const std::function<void(std::string script)>& deliver) {
    const Json json = Json::parse(envelope, nullptr, false);
    // The order matters: reading a missing key of a const object with [] is not allowed, so
    // contains goes first.
    const bool wellFormed = json.is_object() && json.contains("request") && json["request"].is_number_integer() &&
                            json.contains("message") && json["message"].is_string();
    if (!wellFormed) {
        if (!hostPathOf(documentUrl, pageOrigin_).ok) {
            // Called just for its refusal and log line; the reply is empty because there is no
            // request number to answer to.
            receive(documentUrl, envelope, [](std::string) {}, deliver);  // refused as any foreign message
        } else if (!envelopeLogged_) {
            // A flag apart from refusalLogged_, so a malformed envelope from the page does not use
            // up the line for foreign documents.
            envelopeLogged_ = true;
            log_("corvana-desktop: dropped a bridge message that is no {request, message} envelope; "
                 "later ones are dropped without a word");
        }
        return;
    }
    // A copy for the callback, which may outlive the parsed envelope. It stays a JSON value, so
    // the number returns as it came.
    const Json request = json["request"];
    // A well-formed envelope has its origin checked in there, not here.
    receive(
        documentUrl, json["message"].get<std::string>(),
        [post, request](std::string reply) { post(jsonText(Json{{"request", request}, {"reply", std::move(reply)}})); },
        deliver);
}

}  // namespace corvana::host
