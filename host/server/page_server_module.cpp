// The page server module: PageServer behind the C interface of
// host/modules/module_interface.h, built as a shared module with its event loop.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/server/release_folder_route.h"
#include "host/modules/module_interface.h"
#include "host/server/page_server.h"
#include "host/resources/resources.h"
#include "host/server/rewrite_proxy.h"

// The page's files as the server reads them, pointing into the program's
// table, and the server of them with the way to the rewrite service and the
// desktop program's releases.
struct CorvanaPageServer {
    CorvanaPageServer(std::vector<corvana::host::Resource> files, const std::optional<std::string>& rewriteService,
                      const std::optional<std::string>& desktopDir, const corvana::host::ServerLimits& limits)
        : resources(std::move(files)), server(resources, limits) {
        // A client address may have half its connections waiting for the service.
        corvana::host::RewriteProxyLimits proxyLimits;
        proxyLimits.transfersPerAddress = std::max<std::size_t>(1, limits.connectionsPerAddress / 2);
        corvana::host::serveRewriteService(server, rewriteService, proxyLimits);
        corvana::host::routeReleaseFolder(server, desktopDir);
    }
    std::vector<corvana::host::Resource> resources;
    corvana::host::PageServer server;
};

namespace {

void tell(CorvanaTextSink sink, void* context, const std::exception& e) {
    const std::string_view message = e.what();
    sink(context, message.data(), message.size());
}

CorvanaPageServer* createServer(const CorvanaResource* resources, size_t count, const char* rewriteService,
                                size_t rewriteServiceLength, const char* desktopDir, size_t desktopDirLength,
                                size_t connectionsPerAddress, CorvanaTextSink refusal, void* context) {
    try {
        std::vector<corvana::host::Resource> files;
        files.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            const CorvanaResource& r = resources[i];
            files.push_back({std::string_view(r.path, r.pathLength), std::string_view(r.mediaType, r.mediaTypeLength),
                             {r.brotli, r.brotliLength}, r.size});
        }
        std::optional<std::string> service;
        if (rewriteService != nullptr) service.emplace(rewriteService, rewriteServiceLength);
        std::optional<std::string> desktop;
        if (desktopDir != nullptr) desktop.emplace(desktopDir, desktopDirLength);
        corvana::host::ServerLimits limits;
        limits.connectionsPerAddress = connectionsPerAddress;
        return new CorvanaPageServer(std::move(files), service, desktop, limits);
    } catch (const std::exception& e) {
        tell(refusal, context, e);
        return nullptr;
    }
}

int bindServer(CorvanaPageServer* server, const char* host, size_t hostLength, int port, CorvanaTextSink refusal,
               void* context) {
    try {
        return server->server.bind(std::string(host, hostLength), port);
    } catch (const std::exception& e) {
        tell(refusal, context, e);
        return 0;
    }
}

// An error that ends the server is an end on an error of its own.
int runServer(CorvanaPageServer* server) {
    try {
        return server->server.run() ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void stopServer(CorvanaPageServer* server) { server->server.stop(); }

void destroyServer(CorvanaPageServer* server) { delete server; }

}  // namespace

const CorvanaPageServerModule corvana_page_server_module = {createServer, bindServer, runServer, stopServer,
                                                            destroyServer};
