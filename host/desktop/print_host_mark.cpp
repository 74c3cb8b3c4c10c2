// print_host_mark <webkit|webview> <server base URL>: the host's mark as a
// window runs it, for the tests that run it in Chromium against a stand-in
// for each window's transport (e2e/host_mark_transport.test.mjs).
#include <iostream>
#include <string_view>

#include "host/desktop/desktop_bridge.h"

int main(int argc, char** argv) {
    const std::string_view transport = argc == 3 ? argv[1] : "";
    if (transport != "webkit" && transport != "webview") {
        std::cerr << "usage: print_host_mark <webkit|webview> <server base URL>" << std::endl;
        return 2;
    }
    std::cout << corvana::host::hostMarkScript(argv[2], transport == "webkit"
                                                            ? corvana::host::BridgeTransport::scriptMessageReply
                                                            : corvana::host::BridgeTransport::webMessage);
    return 0;
}
