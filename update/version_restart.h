#pragma once
// Restarting into a newly installed version on Linux, and the new version's
// side of it. The running program starts the new version's executable from
// its own folder with its own arguments and environment plus
// READY_FD_VARIABLE, the number of a pipe's write end; the new program writes
// one byte to it once its window is up. Only then is `current` switched to
// the new folder and the old program ends; until then `current` names the
// running version, so a crash, a kill or a power cut at any point leaves the
// old version as the one that starts.
//
// The new program removes the old version's folder only after the old
// program has ended (it holds its folder's mark until then): it waits until
// the pipe's read end, which only the old program holds, is closed.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/install_layout.h"

namespace corvana::update {

inline constexpr std::string_view READY_FD_VARIABLE = "CORVANA_UPDATE_READY_FD";
inline constexpr std::chrono::milliseconds READY_WAIT{30'000};

// Starts <folder>/<the layout's executable name> (a new version unpacked
// under <root>/versions, not current) with `arguments` and waits up to
// `readyWait` for its byte; once it has come, points `current` at `folder`
// and returns: the caller then ends with status 0 (the pipe's read end stays
// open until it has, see above). When the program cannot
// be started, ends or stays silent, when `cancel` (a descriptor, -1 for none)
// becomes readable first, or when `current` cannot be switched, the new
// program is stopped if it still runs, `current` is left as it was, and
// UpdateError is thrown; the folder is the caller's to remove.
void restartInto(const InstallLayout& layout, const std::filesystem::path& folder,
                 const std::vector<std::string>& arguments, std::chrono::milliseconds readyWait = READY_WAIT,
                 int cancel = -1);

// The new program's side of the pipe.
struct ReadyPipe {
    int fd = -1;        // the write end
    pid_t starter = 0;  // the program that started this one; 0 when it had ended already
};

// The descriptor named by READY_FD_VARIABLE, taken out of the environment (so
// no later child sees it) and closed on exec (so no helper process holds it),
// and the program that started this one. Nothing when the program was not
// started so.
std::optional<ReadyPipe> takeReadyPipe();

// Writes the one byte; false when the program that started this one has
// already ended (no SIGPIPE is raised for that).
bool signalReady(const ReadyPipe& ready);

// Waits up to `wait` until the program that started this one has ended, with
// every file it held closed, then closes the pipe. Whether it ended in time.
bool waitForStarterToEnd(const ReadyPipe& ready, std::chrono::milliseconds wait);

}  // namespace corvana::update
