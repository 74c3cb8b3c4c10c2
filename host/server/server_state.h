#pragma once
// What the page server's parts share on its event loop: the page's files, the
// limits, the routes, the connections with the places they hold, and the
// answer a route owes. Only the server's own files include it.
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/server/page_server.h"

namespace corvana::host {

class Connection;

struct Route {
    std::string prefix;
    RouteHandler handler;
    RouteOptions options;
};

// A newcomer beyond its address's cap, accepted but not read until a place
// of its address frees, or closed at the place deadline.
struct WaitingNewcomer {
    WaitingNewcomer(boost::asio::ip::tcp::socket socket, boost::asio::ip::address client)
        : socket(std::move(socket)), client(std::move(client)), deadline(this->socket.get_executor()) {}
    boost::asio::ip::tcp::socket socket;
    const boost::asio::ip::address client;
    boost::asio::steady_timer deadline;
};

struct ServerState {
    ServerState(ResourceTable resources, ServerLimits limits) : resources(resources), limits(limits) {}
    ~ServerState();

    // The page's bytes as they are sent to a client that takes no brotli:
    // decompressed on first use, then kept.
    std::string_view plainBytes(const Resource& resource);
    const Route* routeFor(std::string_view path) const;

    // ---- accepting (page_server.cpp) ----
    void accept();
    // At the cap in all: a newcomer waits in the system's queue until a place
    // is free or a connection gives way to it.
    void awaitPlace();
    // The threads that read file bodies, started when first needed.
    boost::asio::thread_pool& fileReaders();
    // Closes the listening socket and every connection, and lets their pending
    // work end; on the loop's thread, or once the loop has ended.
    void closeEverything();

    // ---- places (connection_places.cpp) ----
    void onAccepted(boost::asio::ip::tcp::socket socket);
    // Closes the connection of `among` (every one when empty) that has made no
    // progress the longest of those that may give way; false when none may.
    bool makeRoom(const std::vector<Connection*>* among);
    // Newcomers waiting for their address's place get the places free or
    // given way, in the order they came; soon after the call, on the loop.
    // Called whenever a connection leaves or may give way.
    void offerPlaces();
    void admit(boost::asio::ip::tcp::socket socket, const boost::asio::ip::address& client);
    // Whether a newcomer waits for a place that `client`'s connection would
    // free, so that it closes after its answer.
    bool placeWanted(const boost::asio::ip::address& client) const;
    std::size_t connectionsInAll() const { return open + waiting.size(); }

    const ResourceTable resources;
    const ServerLimits limits;
    std::vector<Route> routes;
    std::vector<std::function<void()>> closingHooks;
    std::unordered_map<const Resource*, std::string> decompressed;
    // The connections being served, by address and in all, and the newcomers
    // waiting for their address's place.
    std::map<boost::asio::ip::address, std::vector<Connection*>> byAddress;
    std::size_t open = 0;
    std::unordered_set<Connection*> connections;
    std::list<std::shared_ptr<WaitingNewcomer>> waiting;
    bool awaitingPlace = false;  // a newcomer waits in the system's queue
    bool offering = false;       // offerPlaces() is on its way

    // Declared before what runs on it, which goes first.
    const std::shared_ptr<boost::asio::io_context> loop = std::make_shared<boost::asio::io_context>(1);
    std::optional<boost::asio::thread_pool> readers;
    boost::asio::ip::tcp::acceptor acceptor{*loop};
    boost::asio::steady_timer acceptPause{*loop};
    std::atomic<bool> stopRequested{false};
    bool failed = false;
};

// The server's side of an answer a route owes.
struct PendingAnswer::State {
    State(std::weak_ptr<boost::asio::io_context> loop, std::weak_ptr<Connection> connection, const Route* route)
        : loop(std::move(loop)), connection(std::move(connection)), route(route) {}
    const std::weak_ptr<boost::asio::io_context> loop;  // gone with the server
    const std::weak_ptr<Connection> connection;
    const Route* const route;
    std::atomic<bool> answered{false};
    std::atomic<bool> clientGone{false};
    std::function<void()> onGone;  // on the loop's thread only
};

}  // namespace corvana::host
