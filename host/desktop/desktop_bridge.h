#pragma once
// The bridge between the page and the desktop host: the page's side (the
// host's mark, a frozen global `corvanaHost`, defined by a user script that
// the page's policy does not govern) and the host's side (one JSON message
// per call, exactly four operations, a JSON reply).
//
// The page calls `corvanaHost.invoke(operation, options, onEvent)`, which
// sends {"operation": ..., ...options, "channel": n} to the host through the
// window's transport and resolves with the reply's value or rejects with its
// error. The events of a download arrive, in order, through
// `corvanaHost.deliver(channel, event)`, which calls `onEvent`. The host
// answers only the page itself: a message from a document of any other
// origin gets no answer at all.
//
// The transport is the one part that differs between the windows:
// - scriptMessageReply (WebKitGTK): the message handler BRIDGE_HANDLER_NAME,
//   whose postMessage resolves with the host's reply;
// - webMessage (WebView2): window.chrome.webview.postMessage of an envelope
//   {"request": n, "message": text}; the host posts back
//   {"request": n, "reply": text} to the page, which matches it by n.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/download_events.h"

namespace corvana::host {

inline constexpr std::string_view BRIDGE_HANDLER_NAME = "corvana";

enum class BridgeTransport { scriptMessageReply, webMessage };

// The user script run in the page before its own: the mark with the call
// centre's server base URL and the bridge's page side over `transport`.
std::string hostMarkScript(std::string_view serverBaseUrl, BridgeTransport transport);

// A download event as the page gets it, through `corvanaHost.deliver`:
// {"event":"Started","contentLength":n} (no length when the server gives
// none), {"event":"Progress","chunkLength":n}, {"event":"Finished"}.
using DownloadEvent = update::DownloadEvent;

// The update facility behind the bridge. Each operation answers once through
// `done`: the reply's value as JSON text, or nothing for a failure.
class UpdateFacility {
public:
    using Done = std::function<void(std::optional<std::string> valueJson)>;
    using Events = std::function<void(const DownloadEvent&)>;
    virtual ~UpdateFacility() = default;
    virtual void check(int timeoutMs, Done done) = 0;
    virtual void downloadAndInstall(Events events, Done done) = 0;
    virtual void version(Done done) = 0;
    virtual void restart(Done done) = 0;
};

// The host's side of the bridge for one window.
class DesktopBridge {
public:
    using Log = std::function<void(const std::string& line)>;
    // `pageOrigin`: the origin the window serves the page from (desktop_policy.h).
    DesktopBridge(UpdateFacility& updates, std::string pageOrigin, Log log)
        : updates_(updates), pageOrigin_(std::move(pageOrigin)), log_(std::move(log)) {}

    // A message from the document at `documentUrl` (the window's top-level
    // document). From the page (the page's origin): read,
    // handed to the facility and answered through `reply` once, the
    // download's events going to `deliver` (as scripts for the page) before
    // it. The reply is {"ok":true,"value":...}, {"ok":false,"error":"failed"},
    // or {"ok":false,"error":"refused","reason":...} for a message that is no
    // JSON object, names an operation other than the four, or has options of
    // the wrong form. From any other document (a data: or about:blank
    // document, another scheme, host or port, or no document yet): refused
    // without an answer (`reply` is never called); the first such refusal is
    // logged with the document's origin, later ones are not.
    void receive(std::string_view documentUrl, std::string_view message,
                 const std::function<void(std::string reply)>& reply,
                 const std::function<void(std::string script)>& deliver);

    // The same for a message of the webMessage transport: `envelope` is the
    // page's {"request": n, "message": text}, and `post` gets
    // {"request": n, "reply": text} for the page. An envelope of any other
    // form from the page is dropped (logged once): there is no request to
    // answer.
    void receiveWebMessage(std::string_view documentUrl, std::string_view envelope,
                           const std::function<void(std::string message)>& post,
                           const std::function<void(std::string script)>& deliver);

private:
    UpdateFacility& updates_;
    std::string pageOrigin_;
    Log log_;
    bool envelopeLogged_ = false;
    bool refusalLogged_ = false;
};

}  // namespace corvana::host
