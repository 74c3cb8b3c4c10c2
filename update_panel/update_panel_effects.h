#pragma once
// What UpdatePanelModel asks its shell to do: plain data, performed outside
// the core (by the page, through the desktop host's update facility), whose
// outcomes come back as actions. Each effect is declared as a message
// (output/message_fields.h).
#include <variant>

#include "output/message_fields.h"

namespace corvana {

// Ask the host for the program's version: VersionAnswered or VersionFailed.
struct AskVersion {
    bool operator==(const AskVersion&) const = default;
};
CORVANA_MESSAGE(AskVersion)

// After `delayMs`, report SilentCheckDue with `timerId`.
struct StartTimer {
    long long timerId = 0;
    int delayMs = 0;
    bool operator==(const StartTimer&) const = default;
};
CORVANA_MESSAGE(StartTimer, timerId, delayMs)

// The timer will not be needed: nothing is reported for it.
struct CancelTimer {
    long long timerId = 0;
    bool operator==(const CancelTimer&) const = default;
};
CORVANA_MESSAGE(CancelTimer, timerId)

// Ask the host whether a newer version is published, giving it `timeoutMs`:
// CheckAnswered or CheckFailed with `requestId`. `silent`: the check the
// panel makes by itself after it is shown, whose failure leaves no trace.
struct CheckForUpdate {
    long long requestId = 0;
    int timeoutMs = 0;
    bool silent = false;
    bool operator==(const CheckForUpdate&) const = default;
};
CORVANA_MESSAGE(CheckForUpdate, requestId, timeoutMs, silent)

// Ask the host to download, verify and install the update its last check
// found: each download event as DownloadEventReceived, then InstallReturned
// or InstallFailed, all with `requestId`.
struct DownloadAndInstall {
    long long requestId = 0;
    bool operator==(const DownloadAndInstall&) const = default;
};
CORVANA_MESSAGE(DownloadAndInstall, requestId)

// Ask the host to start the installed version and end this one; when that
// fails, report RestartFailed.
struct Restart {
    bool operator==(const Restart&) const = default;
};
CORVANA_MESSAGE(Restart)

using UpdatePanelEffect = std::variant<AskVersion, StartTimer, CancelTimer, CheckForUpdate, DownloadAndInstall, Restart>;
CORVANA_MESSAGE_UNION(UpdatePanelEffect)

}  // namespace corvana
