#pragma once
// The bridge between the page and the desktop host: the page's side (the
// host's mark, a frozen global `corvanaHost`, defined by a user script that
// the page's policy does not govern) and the host's side (one JSON message
// per call, exactly four operations, a JSON reply).
//
// The page calls `corvanaHost.invoke(operation, options, onEvent)`, which
// posts {"operation": ..., ...options, "channel": n} to the message handler
// BRIDGE_HANDLER_NAME and resolves with the reply's value or rejects with its
// error. The events of a download arrive, in order, through
// `corvanaHost.deliver(channel, event)`, which calls `onEvent`. The host
// answers only the page itself: a message from a document of any other
// origin gets no answer at all.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/download_events.h"

namespace corvana::host {

inline constexpr std::string_view BRIDGE_HANDLER_NAME = "corvana";

// The user script run in the page before its own: the mark with the call
// centre's server base URL and the bridge's page side.
std::string hostMarkScript(std::string_view serverBaseUrl);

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
    DesktopBridge(UpdateFacility& updates, Log log) : updates_(updates), log_(std::move(log)) {}

    // A message from the document at `documentUrl` (the window's top-level
    // document). From the page (the host's origin, corvana://app): read,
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

private:
    UpdateFacility& updates_;
    Log log_;
    bool refusalLogged_ = false;
};

}  // namespace corvana::host
