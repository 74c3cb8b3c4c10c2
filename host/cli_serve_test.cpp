#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/cli_test_support.h"
#include "host/page_resources.h"
#include "host/page_server_test_support.h"

extern char** environ;

namespace corvana::cli {
namespace {

// corvana-report with the fixture page compiled in, started as a process
// with its standard output on a pipe.
class ServeProcess {
public:
    explicit ServeProcess(std::vector<std::string> args) {
        args.insert(args.begin(), CORVANA_FIXTURE_PAGE_REPORT);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
        if (spawned != 0) throw std::runtime_error("cannot start " + args[0]);
    }
    ~ServeProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }

    // The next line of its output, without the line end; "" at the end of the
    // output or when nothing came for half a minute (a hung process).
    std::string readLine() {
        std::string line;
        char c;
        pollfd p{out_, POLLIN, 0};
        while (poll(&p, 1, 30'000) > 0 && read(out_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    // Sends a signal and waits for the process; its exit status, -1 when it did not exit.
    int stopWith(int signal) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = 0;
    int out_ = -1;
};

TEST(CliServe, ServesUntilInterruptedOrTerminated) {
    for (const int signal : {SIGINT, SIGTERM}) {
        ServeProcess serve({"serve", "--port", "0"});
        const std::string started = serve.readLine();
        const std::string prefix = "岚枢已启动：http://127.0.0.1:";
        ASSERT_EQ(started.rfind(prefix, 0), 0u) << started;
        ASSERT_TRUE(started.ends_with("/")) << started;
        const int port = std::stoi(started.substr(prefix.size()));
        EXPECT_EQ(serve.readLine(), "按 Ctrl+C 停止。");

        const auto res = host::fetch(port, "GET", "/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, decompress(*host::findResource(host::pageResources(), "/index.html")));

        EXPECT_EQ(serve.stopWith(signal), 0) << strsignal(signal);
        EXPECT_EQ(serve.readLine(), "岚枢已停止。");
    }
}

TEST(CliServe, Refusals) {
    const host::RunningPageServer busy(host::pageResources());
    const std::string busyPort = std::to_string(busy.port());
    const CliResult inUse = run({"serve", "--port", busyPort});
    EXPECT_EQ(inUse.code, 1);
    EXPECT_EQ(inUse.out, "");
    EXPECT_EQ(inUse.err, "无法在 127.0.0.1:" + busyPort + " 上启动服务：地址无效或端口已被占用。\n");

    for (const std::string port : {"65536", "-1", "http"}) {
        const CliResult r = run({"serve", "--port", port});
        EXPECT_NE(r.code, 0) << port;
        EXPECT_NE(r.err.find("--port"), std::string::npos) << port << ": " << r.err;
    }
}

}  // namespace
}  // namespace corvana::cli
