/*
 * Starts the program that `current` leads to and waits for it to write one byte to a pipe. The
 * parent half makes the pipe, passes the number of its write end in the environment and polls the
 * read end; if no byte comes it kills the child, points `current` back at the running version and
 * throws. The child half takes that number out of its environment once, then signals on it.
 * Because `current` already names the new version when the parent half begins, every failure after
 * the start has to undo that link.
 */
#include "update/version_restart.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "update/archive_install.h"
#include "update/update_error.h"

extern char** environ;

namespace fs = std::filesystem;

namespace corvana::update {
namespace {

[[noreturn]] void failWithErrno(const std::string& what) { throw UpdateError(what + ": " + std::strerror(errno)); }

// An end set to -1 is not closed again, so whoever closes one early must reset its field, as
// restartIntoCurrent does with the write end.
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
    // The "=" is part of the match, so a variable whose longer name merely begins the same way is
    // still passed on.
    const std::string prefix = std::string(READY_FD_VARIABLE) + "=";
    std::vector<std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::string_view(*entry).starts_with(prefix)) continue;
        variables.emplace_back(*entry);
    }
    variables.push_back(prefix + std::to_string(fd));
    return variables;
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged while they
// are used; the closing null ends the list, as exec expects.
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
    // posix_spawn returns its error number instead of setting errno, so failWithErrno would report
    // the wrong cause here.
    if (result != 0) throw UpdateError("cannot start " + program.string() + ": " + std::strerror(result));
    return pid;
}

// Whether one byte arrives on `fd` within `wait`; false when the write end is
// closed first (the new program ended) or the time runs out.
bool byteArrives(int fd, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    // A fixed deadline keeps interrupted polls from stretching the wait: with 1500 ms and a signal
    // after 400 ms, the next poll gets about 1100 ms.
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char byte = 0;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        // A closed write end also wakes the poll; read then gives 0, which counts as no byte.
        return n == 1;
    }
}

// Stops the new program if it still runs, and collects it.
void stopChild(pid_t pid) {
    int status = 0;
    // 0 means the child still runs. If it had ended, this call has already collected it, and its
    // number must not be signalled any more.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

void restartIntoCurrent(const InstallLayout& layout, const std::vector<std::string>& arguments,
                        std::chrono::milliseconds readyWait) {
    // Resolved before the start, because the rollback needs the new version's real folder after
    // `current` has been switched away from it.
    const std::optional<fs::path> next = currentFolder(layout.root);
    if (!next) throw UpdateError("the link " + (layout.root / "current").string() + " leads nowhere");
    std::error_code error;
    const fs::path running = fs::canonical(layout.folder, error);
    if (error) throw UpdateError("cannot find the running version's folder " + layout.folder.string());

    Pipe pipe;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) failWithErrno("cannot make a pipe");
    pipe.read = ends[0];
    pipe.write = ends[1];
    const pid_t pid = spawn(layout.root / "current" / layout.executableName, arguments, pipe.write);
    ::close(pipe.write);  // from now on only the new program holds it
    pipe.write = -1;

    if (byteArrives(pipe.read, readyWait)) return;

    stopChild(pid);
    std::string rollback;
    // When both are the same folder the program was only restarted, and removing it would delete
    // the running version.
    if (*next != running) {
        try {
            // The link goes back first, so `current` never names a removed folder; if the switch
            // throws, the new folder stays.
            switchCurrent(layout.root, layout.folder);
            removeVersionFolder(*next);
        } catch (const UpdateError& e) {
            rollback = std::string("; going back failed too: ") + e.what();
        }
    }
    throw UpdateError("the new version " + next->string() + " did not report that it started within " +
                      std::to_string(readyWait.count()) + " ms" + rollback);
}

std::optional<int> takeReadyFd() {
    const char* text = std::getenv(std::string(READY_FD_VARIABLE).c_str());
    if (text == nullptr) return std::nullopt;
    const std::string_view value(text);
    int fd = -1;
    // "7x" parses as 7 but stops before the end, so it is refused below, as is an empty value.
    // Parsing comes before unsetenv because `text` points into the environment.
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), fd);
    ::unsetenv(std::string(READY_FD_VARIABLE).c_str());
    // Numbers 0 to 2 are the standard streams and never accepted as the pipe.
    if (failure != std::errc() || end != value.data() + value.size() || fd < 3) return std::nullopt;
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return std::nullopt;
    ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    return fd;
}

// Closes `fd` as well, so it can be called only once for a descriptor.
void signalReady(int fd) {
    const char byte = 'x';
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

}  // namespace corvana::update
