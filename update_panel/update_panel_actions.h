#pragma once
// What the user (or the shell performing an effect) can do to the update
// panel: the actions of UpdatePanelModel, as plain values, each declared as a
// message (output/message_fields.h).
#include <optional>
#include <string>
#include <variant>

#include "output/message_fields.h"

namespace corvana {

// The panel is on screen; `hosted` says whether the page runs inside the
// desktop host, whose update facility the panel works with. Outside it the
// panel contacts nothing.
struct PanelShown {
    bool hosted = false;
    bool operator==(const PanelShown&) const = default;
};
CORVANA_MESSAGE(PanelShown, hosted)

// The panel has left the screen: its timer is cancelled.
struct PanelHidden {
    bool operator==(const PanelHidden&) const = default;
};
CORVANA_MESSAGE(PanelHidden)

// The outcome of AskVersion: the program's version...
struct VersionAnswered {
    std::string version;
    bool operator==(const VersionAnswered&) const = default;
};
CORVANA_MESSAGE(VersionAnswered, version)

// ...or none (the version shown stays as it was).
struct VersionFailed {
    bool operator==(const VersionFailed&) const = default;
};
CORVANA_MESSAGE(VersionFailed)

// The timer of StartTimer has run out.
struct SilentCheckDue {
    long long timerId = 0;
    bool operator==(const SilentCheckDue&) const = default;
};
CORVANA_MESSAGE(SilentCheckDue, timerId)

// "检查更新".
struct CheckPressed {
    bool operator==(const CheckPressed&) const = default;
};
CORVANA_MESSAGE(CheckPressed)

// The outcome of CheckForUpdate: the newer version found, or none when the
// program is up to date...
struct CheckAnswered {
    long long requestId = 0;
    std::optional<std::string> version;
    bool operator==(const CheckAnswered&) const = default;
};
CORVANA_MESSAGE(CheckAnswered, requestId, version)

// ...or a failure of any kind (time-out, network, server, manifest).
struct CheckFailed {
    long long requestId = 0;
    bool operator==(const CheckFailed&) const = default;
};
CORVANA_MESSAGE(CheckFailed, requestId)

// "立即更新".
struct InstallPressed {
    bool operator==(const InstallPressed&) const = default;
};
CORVANA_MESSAGE(InstallPressed)

// The kinds of the download's events, in the order they come.
CORVANA_ENUM(DownloadEventKind, started, progress, finished)

// One event of the download of DownloadAndInstall: `started` with the total
// size in bytes when the server tells it, `progress` with the bytes received
// since the last event, `finished` once the whole file is in.
struct DownloadEventReceived {
    long long requestId = 0;
    DownloadEventKind kind = DownloadEventKind::started;
    std::optional<long long> length;
    bool operator==(const DownloadEventReceived&) const = default;
};
CORVANA_MESSAGE(DownloadEventReceived, requestId, kind, length)

// The outcome of DownloadAndInstall: the verified release is installed...
struct InstallReturned {
    long long requestId = 0;
    bool operator==(const InstallReturned&) const = default;
};
CORVANA_MESSAGE(InstallReturned, requestId)

// ...or the download, the signature check or the install failed.
struct InstallFailed {
    long long requestId = 0;
    bool operator==(const InstallFailed&) const = default;
};
CORVANA_MESSAGE(InstallFailed, requestId)

// The restart of Restart failed (the program is still the old one).
struct RestartFailed {
    bool operator==(const RestartFailed&) const = default;
};
CORVANA_MESSAGE(RestartFailed)

using UpdatePanelAction =
    std::variant<PanelShown, PanelHidden, VersionAnswered, VersionFailed, SilentCheckDue, CheckPressed, CheckAnswered,
                 CheckFailed, InstallPressed, DownloadEventReceived, InstallReturned, InstallFailed, RestartFailed>;
CORVANA_MESSAGE_UNION(UpdatePanelAction)

}  // namespace corvana
