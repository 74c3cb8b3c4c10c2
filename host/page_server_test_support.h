#pragma once
// A page server on a free port of 127.0.0.1 for the tests, and a client for it.
#include <httplib.h>

#include <string>
#include <thread>

#include "host/page_server.h"

namespace corvana::host {

class RunningPageServer {
public:
    explicit RunningPageServer(ResourceTable resources) : server_(resources) {
        port_ = server_.bind("127.0.0.1", 0);
        thread_ = std::thread([this] { server_.run(); });
    }
    ~RunningPageServer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

    // A client that hands over the bytes as they arrive (no decompression).
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_decompress(false);
        return c;
    }

private:
    PageServer server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace corvana::host
