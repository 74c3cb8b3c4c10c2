/*
 * Checks the serve command from the outside. One test starts it as a child process, learns its
 * port from the first line it prints, fetches a path over HTTP and then stops it by signal. The
 * other passes it ports that it cannot use and looks at the exit code and the error text.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "host/child_process.h"
#include "host/cli_test_support.h"
#include "host/page_resources.h"
#include "host/page_server_test_support.h"


namespace corvana::cli {
namespace {

// corvana-report with the fixture page compiled in, started as a process
// with its standard output on a pipe.
class ServeProcess : public host::ChildProcess {
public:
    explicit ServeProcess(std::vector<std::string> args) : ChildProcess(withProgram(std::move(args))) {}

private:
    // Static because it builds the base class's argument before this object exists; the program's
    // path must come ahead of its arguments.
    static std::vector<std::string> withProgram(std::vector<std::string> args) {
        args.insert(args.begin(), CORVANA_FIXTURE_PAGE_REPORT);
        return args;
    }
};

TEST(CliServe, ServesUntilInterruptedOrTerminated) {
    for (const int signal : {SIGINT, SIGTERM}) {
        // Port 0 lets the system pick a free port, so the real one has to be read from the
        // announcement.
        ServeProcess serve({"serve", "--port", "0"});
        const std::string started = serve.readLine();
        const std::string prefix = "岚枢已启动：http://127.0.0.1:";
        ASSERT_EQ(started.rfind(prefix, 0), 0u) << started;
        ASSERT_TRUE(started.ends_with("/")) << started;
        // stoi stops at the first character that is no digit, so "54321/" gives 54321.
        const int port = std::stoi(started.substr(prefix.size()));
        EXPECT_EQ(serve.readLine(), "按 Ctrl+C 停止。");

        const auto res = host::fetch(port, "GET", "/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // The installer's path is answered with the index page. The resource is held compressed,
        // so it is unpacked before the comparison.
        EXPECT_EQ(res->body, decompress(*host::findResource(host::pageResources(), "/index.html")));

        EXPECT_EQ(serve.stopWith(signal), 0) << strsignal(signal);
        // The farewell is still readable after the exit because it waits in the pipe.
        EXPECT_EQ(serve.readLine(), "岚枢已停止。");
    }
}

TEST(CliServe, Refusals) {
    // Holds its port until the end of the test, so serve finds it taken.
    const host::RunningPageServer busy(host::pageResources());
    const std::string busyPort = std::to_string(busy.port());
    const CliResult inUse = run({"serve", "--port", busyPort});
    EXPECT_EQ(inUse.code, 1);
    EXPECT_EQ(inUse.out, "");
    EXPECT_EQ(inUse.err, "无法在 127.0.0.1:" + busyPort + " 上启动服务：地址无效或端口已被占用。\n");

    // 65536 is one above the highest TCP port; the others are negative and not a number.
    for (const std::string port : {"65536", "-1", "http"}) {
        const CliResult r = run({"serve", "--port", port});
        EXPECT_NE(r.code, 0) << port;
        EXPECT_NE(r.err.find("--port"), std::string::npos) << port << ": " << r.err;
    }
}

}  // namespace
}  // namespace corvana::cli
