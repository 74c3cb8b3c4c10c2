#include "update/version_restart.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "update/archive_install.h"
#include "update/update_error.h"

extern char** environ;

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

[[noreturn]] void failWithErrno(const std::string& what) { throw UpdateError(what + ": " + std::strerror(errno)); }

struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
};

// This program's environment without READY_FD_VARIABLE, then the variable
// naming `fd`.
std::vector<std::string> childEnvironment(int fd) {
    const std::string prefix = std::string(READY_FD_VARIABLE) + "=";
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::string_view(*entry).starts_with(prefix)) continue;
        variables.emplace_back(*entry);
    }
    variables.push_back(prefix + std::to_string(fd));
    return variables;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Starts `program` with the pipe's write end kept open across exec under its
// own number; the read end (close-on-exec) stays behind.
pid_t spawn(const fs::path& program, const std::vector<std::string>& arguments, int readyFd) {
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = childEnvironment(readyFd);
    std::vector<char*> argvPointers = pointers(argv);
    std::vector<char*> envpPointers = pointers(envp);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // A dup2 onto itself clears close-on-exec for that descriptor only.
    posix_spawn_file_actions_adddup2(&actions, readyFd, readyFd);
    // The new program starts with no signal blocked and the usual handlers,
    // whatever this thread had.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argvPointers.data(), envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) throw UpdateError("cannot start " + program.string() + ": " + std::strerror(result));
    return pid;
}

enum class Wait { byte, ended, timedOut, cancelled };

// What comes first on the pipe's read end `fd` within `wait`: the byte, its
// end (the new program ended without it), or `cancel` becoming readable.
Wait waitForByte(int fd, int cancel, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Wait::timedOut;
        pollfd entries[2] = {{fd, POLLIN, 0}, {cancel, POLLIN, 0}};
        const int ready = ::poll(entries, cancel >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) failWithErrno("cannot wait for the new version");
        if (ready == 0) return Wait::timedOut;
        if (entries[0].revents == 0) return Wait::cancelled;
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        return n == 1 ? Wait::byte : Wait::ended;
    }
}

// Stops the new program if it still runs, and collects it.
void stopChild(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

void restartInto(const InstallLayout& layout, const fs::path& folder, const std::vector<std::string>& arguments,
                 std::chrono::milliseconds readyWait, int cancel) {
    Pipe pipe;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) failWithErrno("cannot make a pipe");
    pipe.read = ends[0];
    pipe.write = ends[1];
    const pid_t pid = spawn(folder / layout.executableName, arguments, pipe.write);
    ::close(pipe.write);  // from now on only the new program holds it
    pipe.write = -1;

    std::string failure;
    switch (waitForByte(pipe.read, cancel, readyWait)) {
        case Wait::byte:
            try {
                switchCurrent(layout.root, folder);
                // The read end stays open until this program has ended: the
                // new one waits for that before it cleans up.
                pipe.read = -1;
                return;
            } catch (const UpdateError& e) {
                failure = std::string("started, but it cannot be made current: ") + e.what();
            }
            break;
        case Wait::ended: failure = "ended before it reported that it started"; break;
        case Wait::timedOut:
            failure = "did not report that it started within " + std::to_string(readyWait.count()) + " ms";
            break;
        case Wait::cancelled: failure = "was stopped: the restart was abandoned"; break;
    }
    stopChild(pid);
    throw UpdateError("the new version " + folder.string() + " " + failure);
}

namespace {

// Whether the program at the pipe's other end has let go of it.
bool starterLetGo(int fd, int timeoutMs) {
    for (;;) {
        // A write end reports POLLERR once no read end is open.
        pollfd entry{fd, 0, 0};
        const int ready = ::poll(&entry, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
}

}  // namespace

std::optional<ReadyPipe> takeReadyPipe() {
    const char* text = std::getenv(std::string(READY_FD_VARIABLE).c_str());
    if (text == nullptr) return std::nullopt;
    const std::string_view value(text);
    int fd = -1;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), fd);
    ::unsetenv(std::string(READY_FD_VARIABLE).c_str());
    if (failure != std::errc() || end != value.data() + value.size() || fd < 3) return std::nullopt;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return std::nullopt;
    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    // The starter is this program's parent, unless it has already ended
    // (then the parent is whoever took this program over).
    const pid_t parent = ::getppid();
    return ReadyPipe{fd, starterLetGo(fd, 0) ? 0 : parent};
}

bool signalReady(const ReadyPipe& ready) {
    // A starter that has ended makes the write fail with EPIPE and raise
    // SIGPIPE, which would end this program: the signal is blocked on this
    // thread for the write and taken back if the write raised it.
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE);
    const char byte = 'x';
    ssize_t written;
    do {
        written = ::write(ready.fd, &byte, 1);
    } while (written < 0 && errno == EINTR);
    if (written < 0 && errno == EPIPE && !alreadyPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written == 1;
}

bool waitForStarterToEnd(const ReadyPipe& ready, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + wait;
    const auto left = [&] {
        return static_cast<int>(
            std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    bool ended = starterLetGo(ready.fd, left());
    ::close(ready.fd);
    // The pipe is let go while the starter ends, possibly before its other
    // files (its folder's mark): the end is certain once this program has
    // been handed to another parent.
    while (ended && ready.starter != 0 && ::getppid() == ready.starter) {
        if (left() == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ended;
}

}  // namespace corvana::update
