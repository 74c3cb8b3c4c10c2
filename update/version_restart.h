#pragma once
// Restarting into a newly installed version on Linux, and the new version's
// side of it. The running program starts <root>/current/<executable> with its
// own arguments and environment plus READY_FD_VARIABLE, the number of a
// pipe's write end; the new program writes one byte to it once its window is
// up. Only then does the old program end. Without the byte (the new program
// ended, or the wait ran out) the old version is made current again.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/install_layout.h"

namespace corvana::update {

inline constexpr std::string_view READY_FD_VARIABLE = "CORVANA_UPDATE_READY_FD";
inline constexpr std::chrono::milliseconds READY_WAIT{30'000};

// Starts the version `current` points at with `arguments` and waits up to
// `readyWait` for its byte. Returns once it has come: the caller then ends
// with status 0. Otherwise the new program is stopped (when still running),
// `current` points at the running version's folder again, the new folder is
// removed, and UpdateError is thrown.
void restartIntoCurrent(const InstallLayout& layout, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds readyWait = READY_WAIT);

// The new program's side: the descriptor named by READY_FD_VARIABLE, taken out
// of the environment (so no later child sees it) and closed on exec (so no
// helper process holds it). Nothing when the program was not started so.
std::optional<int> takeReadyFd();

// Writes the one byte to `fd` and closes it.
void signalReady(int fd);

}  // namespace corvana::update
