#include <pthread.h>
#include <signal.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "host/cli/cli.h"
#include "host/modules/modules.h"
#include "host/resources/page_resources.h"
#include "host/server/page_server.h"
#include "intake/user_error.h"

namespace corvana::cli {

namespace {

std::string pageAddress(const std::string& host, int port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

// Serves until SIGINT or SIGTERM arrives, and returns whether the server ran
// until then. Both signals (and SIGPIPE, which a client that hangs up would
// raise while the server writes to it) are blocked before the server's
// threads start, so that this thread alone takes them, through sigwait.
bool serveUntilInterrupted(host::ModulePageServer& server) {
    sigset_t stopSignals, blocked, previous;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    blocked = stopSignals;
    sigaddset(&blocked, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);

    const pthread_t waiter = pthread_self();
    bool ranUntilStopped = true;
    std::thread serving([&] {
        ranUntilStopped = server.run();
        pthread_kill(waiter, SIGTERM);  // wakes the waiter when the server ends by itself
    });
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    serving.join();

    // Take the signals still pending (the serving thread's own) before unblocking them.
    const timespec noWait{0, 0};
    while (sigtimedwait(&stopSignals, nullptr, &noWait) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ranUntilStopped;
}

}  // namespace

void addServeCommand(CLI::App& app, Io& io) {
    auto* cmd = app.add_subcommand("serve", "以HTTP提供编入程序的岚枢页面，直到按 Ctrl+C");
    auto host = std::make_shared<std::string>("127.0.0.1");
    auto port = std::make_shared<int>(8080);
    cmd->add_option("--host", *host, "监听地址")->capture_default_str();
    cmd->add_option("--port", *port, "端口（0：任选一个空闲端口）")->check(CLI::Range(0, 65535))->capture_default_str();
    auto rewriteService = std::make_shared<std::optional<std::string>>();
    cmd->add_option("--rewrite-service", *rewriteService,
                    "改写服务的地址（如 https://服务器/api/q9-rewrite）：页面的 POST /api/q9-rewrite 转发至此；"
                    "不给则开放意见整理无法处理");
    auto desktopDir = std::make_shared<std::optional<std::string>>();
    cmd->add_option("--desktop-dir", *desktopDir,
                    "桌面版发布目录（含 latest.json 与 releases/）：其中的文件以 /desktop/… 提供；"
                    "不给则 /desktop/… 一律 404");
    auto perAddress = std::make_shared<std::size_t>(host::CONNECTIONS_PER_ADDRESS);
    cmd->add_option("--max-connections-per-address", *perAddress,
                    "一个客户端地址最多同时保持的连接数（经反向代理或NAT访问时，所有用户共用一个地址）；"
                    "超出时由该地址停滞最久的空闲或未发完请求的连接让位，没有可让位的则新连接排队等候")
        ->check(CLI::Range(std::size_t{1}, host::ServerLimits{}.connections))
        ->capture_default_str();
    cmd->callback([&io, host, port, rewriteService, desktopDir, perAddress] {
        try {
            host::ModulePageServer server(host::pageResources(), *rewriteService, *desktopDir, *perAddress);
            const int bound = server.bind(*host, *port);
            io.out << "岚枢已启动：" << pageAddress(*host, bound) << "\n按 Ctrl+C 停止。" << std::endl;
            if (!serveUntilInterrupted(server)) throw UserError("服务意外中止。");
            io.out << "岚枢已停止。" << std::endl;
        } catch (const UserError& e) {
            printRefusal(io, false, e.what());
        }
    });
}

}  // namespace corvana::cli
