/*
 * Loads the two shared modules from the program's folder and wraps their C tables in C++ calls.
 * Each table is fetched on first use and then kept. Arguments cross as pointers into the caller's
 * objects, and texts come back through one sink that appends to a std::string. That string holds
 * either the result or the error message, and the return value decides which; failures are raised
 * here as exceptions.
 */
#include "host/modules/modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "intake/user_error.h"

namespace corvana::host {

namespace {

// The entry of a module in the program's own folder. The module stays loaded
// for the rest of the process.
const void* loadModule(const char* fileName, const char* entry, std::string_view what) {
    std::error_code error;
    // The link names the running program itself, so the modules are found whatever the working
    // directory is.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::string reason;
    // RTLD_NOW resolves undefined functions while loading, so an unusable module fails here and
    // not in a later call. RTLD_LOCAL keeps its symbols from serving objects loaded afterwards.
    if (error) {
        reason = "/proc/self/exe: " + error.message();
    } else if (void* module = dlopen((program.parent_path() / fileName).c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (const void* table = dlsym(module, entry)) return table;
        // The message must be copied before dlclose, which may replace it.
        reason = dlerror();
        dlclose(module);
    } else {
        reason = dlerror();
    }
    throw UserError("无法加载" + std::string(what) + "（" + fileName + "，应与程序在同一目录）：" + reason);
}

const CorvanaChartModule& chartModule() {
    // Initialised once, even with several threads. If loadModule throws, the variable stays
    // uninitialised and the next call tries again.
    static const auto* module = static_cast<const CorvanaChartModule*>(
        loadModule(CORVANA_CHART_MODULE_FILE, CORVANA_CHART_MODULE_ENTRY, "图表模块"));
    return *module;
}

const CorvanaPageServerModule& pageServerModule() {
    static const auto* module = static_cast<const CorvanaPageServerModule*>(
        loadModule(CORVANA_PAGE_SERVER_MODULE_FILE, CORVANA_PAGE_SERVER_MODULE_ENTRY, "页面服务模块"));
    return *module;
}

// The CorvanaTextSink of every call: appends to a std::string.
void appendText(void* text, const char* bytes, size_t length) {
    static_cast<std::string*>(text)->append(bytes, length);
}

}  // namespace

std::string renderChartDataUri(const Drawing& drawing) {
    const CorvanaChartModule& module = chartModule();
    std::vector<CorvanaDrawOp> ops;
    ops.reserve(drawing.size());
    for (const DrawOp& op : drawing) {
        // These pointers refer into `drawing`, which outlives the module call; no text or number
        // is copied on this side.
        ops.push_back({static_cast<int>(op.kind), op.text.data(), op.text.size(), op.numbers.data(),
                       op.numbers.size()});
    }
    std::string uri;
    // On failure the sink has filled `uri` with the error text instead of an address.
    if (!module.renderDataUri(ops.data(), ops.size(), appendText, &uri)) throw std::runtime_error(uri);
    return uri;
}

ModulePageServer::ModulePageServer(ResourceTable resources, const std::optional<std::string>& rewriteService,
                                   const std::optional<std::string>& desktopDir, std::size_t connectionsPerAddress)
    : module_(pageServerModule()) {
    std::vector<CorvanaResource> files;
    files.reserve(resources.size());
    for (const Resource& r : resources) {
        files.push_back({r.path.data(), r.path.size(), r.mediaType.data(), r.mediaType.size(), r.brotli.data(),
                         r.brotli.size(), r.size});
    }
    std::string refusal;
    // A null pointer means the option is absent. An option that is present but empty still passes
    // a non-null pointer with length 0, so the module can tell the two apart. The array `files` is
    // gone when the constructor ends.
    server_ = module_.create(files.data(), files.size(), rewriteService ? rewriteService->data() : nullptr,
                             rewriteService ? rewriteService->size() : 0, desktopDir ? desktopDir->data() : nullptr,
                             desktopDir ? desktopDir->size() : 0, connectionsPerAddress, appendText, &refusal);
    // The destructor does not run after a throwing constructor, so destroy is not called with a
    // null server.
    if (server_ == nullptr) throw UserError(refusal);
}

ModulePageServer::~ModulePageServer() { module_.destroy(server_); }

int ModulePageServer::bind(const std::string& host, int port) {
    std::string refusal;
    const int bound = module_.bind(server_, host.data(), host.size(), port, appendText, &refusal);
    // 0 can only mean refusal, because a request for port 0 returns the free port that was chosen.
    if (bound == 0) throw UserError(refusal);
    return bound;
}

bool ModulePageServer::run() { return module_.run(server_) != 0; }

void ModulePageServer::stop() { module_.stop(server_); }

}  // namespace corvana::host
