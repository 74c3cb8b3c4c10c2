/*
 * Checks the serve command from outside: ServeProcess runs the program as a child on port 0, and
 * the tests take the port it got from its first output line before they send HTTP requests to it.
 * Starts that are expected to be refused go through run instead, which hands back the exit code,
 * stdout and stderr for comparison. Some tests also run a RunningPageServer of their own, to
 * occupy a port or to play the rewrite service.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "host/resources/page_resources.h"
#include "host/server/page_server_test_support.h"
#include "test_support/child_process.h"
#include "test_support/cli_run.h"


namespace corvana::cli {
namespace {

// corvana-report with the fixture page compiled in, started as a process
// with its standard output on a pipe.
class ServeProcess : public host::ChildProcess {
public:
    explicit ServeProcess(std::vector<std::string> args) : ChildProcess(withProgram(std::move(args))) {}

private:
    // Puts the program's path in front, so {"serve", "--port", "0"} becomes {program, "serve",
    // "--port", "0"}. It is static because it runs while the base class's argument is being built,
    // before there is an object to call it on.
    static std::vector<std::string> withProgram(std::vector<std::string> args) {
        args.insert(args.begin(), CORVANA_FIXTURE_PAGE_REPORT);
        return args;
    }
};

TEST(CliServe, ServesUntilInterruptedOrTerminated) {
    for (const int signal : {SIGINT, SIGTERM}) {
        ServeProcess serve({"serve", "--port", "0"});
        const std::string started = serve.readLine();
        const std::string prefix = "岚枢已启动：http://127.0.0.1:";
        // rfind with position 0 can match only at the start of the line, so this is a starts-with
        // check. It must hold before the port is cut out at prefix.size() below.
        ASSERT_EQ(started.rfind(prefix, 0), 0u) << started;
        ASSERT_TRUE(started.ends_with("/")) << started;
        // What is left after the prefix is the port and a slash; stoi stops at the slash, so
        // "54321/" gives 54321.
        const int port = std::stoi(started.substr(prefix.size()));
        EXPECT_EQ(serve.readLine(), "按 Ctrl+C 停止。");

        const auto res = host::fetch(port, "GET", "/weekly/2026-12");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // The path /weekly/2026-12 is expected to bring the index page itself. The resource is
        // held compressed, so it is decompressed before it is compared with the body.
        EXPECT_EQ(res->body, decompress(*host::findResource(host::pageResources(), "/index.html")));

        EXPECT_EQ(serve.stopWith(signal), 0) << strsignal(signal);
        EXPECT_EQ(serve.readLine(), "岚枢已停止。");
    }
}

TEST(CliServe, Refusals) {
    // This server holds its port until the test ends, so the command's attempt to bind the same
    // one has to fail.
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
    // serve accepts 1 up to the connections value of host::ServerLimits. 0 is just below that
    // range, and 513 must stay above its upper end, so a higher limit there needs a new value
    // here.
    for (const std::string cap : {"0", "513", "-1", "many"}) {
        const CliResult r = run({"serve", "--port", "0", "--max-connections-per-address", cap});
        EXPECT_NE(r.code, 0) << cap;
        EXPECT_NE(r.err.find("--max-connections-per-address"), std::string::npos) << cap << ": " << r.err;
    }

    // An address that is not HTTP passes the option parser, which puts no check on this option,
    // and is refused as a UserError with exit code 1 and no start message on stdout.
    const CliResult notWeb = run({"serve", "--port", "0", "--rewrite-service", "ftp://host/api/q9-rewrite"});
    EXPECT_EQ(notWeb.code, 1);
    EXPECT_EQ(notWeb.out, "");
    EXPECT_EQ(notWeb.err,
              "改写服务地址无效：“ftp://host/api/q9-rewrite”。应为以 http:// 或 https:// 开头的完整地址，例如 "
              "https://服务器/api/q9-rewrite。\n");
}

// The port `serve` prints in its first line.
int servedPort(ServeProcess& serve) {
    const std::string started = serve.readLine();
    const std::string prefix = "岚枢已启动：http://127.0.0.1:";
    EXPECT_EQ(started.rfind(prefix, 0), 0u) << started;
    // Takes the line about Ctrl+C off the pipe, so that a later readLine does not meet it.
    serve.readLine();
    // The EXPECT above does not end the function, so the prefix is tested again: without it,
    // substr or stoi could throw on some other text. 0 then stands for no port.
    return started.rfind(prefix, 0) == 0 ? std::stoi(started.substr(prefix.size())) : 0;
}

// With --rewrite-service the page's requests for the service go on to it;
// without, they are refused with 503.
TEST(CliServe, ForwardsTheRewriteServiceWhenGivenOne) {
    std::vector<std::string> codes;
    // The handler runs in the service and writes to codes by reference, so codes is declared first
    // and outlives the service. The answer wraps the request body, turning [1] into
    // {"results":[1]}, which shows that the body went through unchanged in both directions.
    const host::RunningPageServer service(host::pageResources(), {}, [&](host::PageServer& server) {
        server.route("/svc", [&](host::HttpRequest request, host::PendingAnswer answer) {
            codes.emplace_back(request.header("x-q9-access-code"));
            answer.answer({200, {{"Content-Type", "application/json"}}, "{\"results\":" + request.body + "}"});
        });
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(service.port()) + "/svc";
    const host::HttpHeaders headers = {{"Content-Type", "application/json"}, {"x-q9-access-code", "k"}};

    ServeProcess forwarding({"serve", "--port", "0", "--rewrite-service", url});
    const int port = servedPort(forwarding);
    const auto forwarded = host::TestConnection(port).request("POST", "/api/q9-rewrite", headers, "[1]");
    ASSERT_TRUE(forwarded);
    EXPECT_EQ(forwarded->status, 200);
    EXPECT_EQ(forwarded->body, "{\"results\":[1]}");
    // The access code arrives at the service, so the page's own header is passed on along with the
    // body.
    EXPECT_EQ(codes, std::vector<std::string>{"k"});

    ServeProcess alone({"serve", "--port", "0"});
    const auto refused = host::TestConnection(servedPort(alone)).request("POST", "/api/q9-rewrite", headers, "[1]");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->body, "{\"error\":\"服务器未配置改写服务，无法处理开放意见。\"}");
    // Still the one code from the first request: the 503 was given without the service being
    // asked.
    EXPECT_EQ(codes.size(), 1u);
}

// --max-connections-per-address sets how many connections one address holds:
// beyond it, the address's idle one gives way to the newcomer.
TEST(CliServe, CapsTheConnectionsOfOneAddress) {
    ServeProcess serve({"serve", "--port", "0", "--max-connections-per-address", "2"});
    const int port = servedPort(serve);
    std::vector<host::TestConnection> held;
    // A completed request on each connection makes sure the server has taken it and that it is now
    // idle. held[0] went quiet first, so it is the one to give way when a third connection exceeds
    // the cap of 2.
    for (int i = 0; i < 2; ++i) {
        held.emplace_back(port, "127.0.0.2");
        ASSERT_TRUE(held.back().request("GET", "/"));
    }
    host::TestConnection newcomer(port, "127.0.0.2");
    ASSERT_TRUE(newcomer.request("GET", "/"));
    EXPECT_TRUE(held[0].closedWithin(std::chrono::seconds(2)));
    // held[1] still answers, so one newcomer costs the address one connection and not both.
    EXPECT_TRUE(held[1].request("GET", "/"));
}

// With --desktop-dir the folder's files are served under /desktop/; without,
// /desktop/ is not found (and never answered with the page); a folder that
// does not exist stops the start.
TEST(CliServe, ServesTheDesktopFolderWhenGivenOne) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("corvana-serve-desktop-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "releases");
    std::ofstream(dir / "latest.json") << "{\"version\":\"1.1.0\"}";

    ServeProcess publishing({"serve", "--port", "0", "--desktop-dir", dir.string()});
    const int port = servedPort(publishing);
    const auto manifest = host::fetch(port, "GET", "/desktop/latest.json");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->status, 200);
    EXPECT_EQ(manifest->body, "{\"version\":\"1.1.0\"}");
    EXPECT_EQ(manifest->header("Content-Length"), std::to_string(manifest->body.size()));
    // %2e%2e is ".." in percent-encoding, so this path tries to climb out of /desktop/ and must
    // get 404.
    const auto outside = host::fetch(port, "GET", "/desktop/%2e%2e/latest.json");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->status, 404);

    ServeProcess alone({"serve", "--port", "0"});
    const auto absent = host::fetch(servedPort(alone), "GET", "/desktop/latest.json");
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->status, 404);

    // This folder is never created; the refusal has to come before the start message, hence the
    // empty stdout.
    const std::string missing = (dir / "missing").string();
    const CliResult refused = run({"serve", "--port", "0", "--desktop-dir", missing});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "桌面版发布目录不存在或不是目录：“" + missing + "”。\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace corvana::cli
