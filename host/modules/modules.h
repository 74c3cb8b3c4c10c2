#pragma once
// corvana-report's modules (host/modules/module_interface.h), each loaded from the
// program's own folder when it is first needed, behind the function and the
// class the commands use. A module that is missing or cannot be loaded is a
// UserError with the message the user sees.
#include <cstddef>
#include <optional>
#include <string>

#include "host/modules/module_interface.h"
#include "host/resources/resources.h"
#include "output/drawing.h"

namespace corvana::host {

// renderDrawingDataUri (output/drawing_render.h), done by the chart module.
std::string renderChartDataUri(const Drawing& drawing);

// PageServer (host/server/page_server.h) with the way to the rewrite service
// (host/server/rewrite_proxy.h) and the desktop program's releases
// (host/server/release_folder_route.h), run by the page server module: the same methods,
// refusals and threads.
class ModulePageServer {
public:
    // The resources' bytes must outlive the server (the program's page table
    // does). Throws UserError when `rewriteService` is not an http(s) address
    // or `desktopDir` is not an existing folder.
    ModulePageServer(ResourceTable resources, const std::optional<std::string>& rewriteService,
                     const std::optional<std::string>& desktopDir, std::size_t connectionsPerAddress);
    ~ModulePageServer();
    ModulePageServer(const ModulePageServer&) = delete;
    ModulePageServer& operator=(const ModulePageServer&) = delete;

    int bind(const std::string& host, int port);
    bool run();
    void stop();

private:
    const CorvanaPageServerModule& module_;
    CorvanaPageServer* server_ = nullptr;
};

}  // namespace corvana::host
