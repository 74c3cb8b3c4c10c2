// The places connections hold: a cap of them in all and one for each client
// address. A newcomer beyond its address's cap takes the place of the
// connection that has made no progress the longest among those that may give
// way, or waits for one, unread; beyond the cap in all it waits in the
// system's queue (page_server.cpp) until one gives way or leaves.
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/post.hpp>

#include "host/server/connection.h"

namespace corvana::host {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// First one closing after its last answer whose client has stopped sending;
// then, longest without progress, one idle after an answer, one with a request
// only partly sent, or one whose client has taken no byte of its answer for a
// while. A new connection that has sent nothing yet, one whose request is
// whole (read or still in the system's buffer), one whose answer a route
// still owes, and a closing one whose client still sends (a close would reset
// the connection and could lose the answer) never give way.
std::optional<Connection::Stall> Connection::stall() {
    if (closed_) return std::nullopt;
    const auto quiet = [&] {
        char byte;
        return ::recv(stream_.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
    };
    switch (phase_) {
        case Phase::Closing:
            if (quiet()) return Stall{true, since_};
            return std::nullopt;
        case Phase::Waiting: {
            // The headers whole, read or still in the buffer, make a request sent.
            const auto data = buffer_.data();
            const std::string_view buffered(static_cast<const char*>(data.data()), data.size());
            const bool whole = (parser_ && parser_->is_header_done()) || buffered.find("\r\n\r\n") != buffered.npos;
            const bool partly = !whole && ((parser_ && parser_->got_some()) || !buffered.empty());
            if (partly || (!whole && answers_ > 0 && quiet())) return Stall{false, since_};
            return std::nullopt;
        }
        case Phase::Answering:
            if (pending_) return std::nullopt;
            sampleProgress();
            if (Clock::now() - lastTaken_ < progressSampling(server_.limits)) return std::nullopt;
            return Stall{false, lastTaken_};
    }
    return std::nullopt;
}

void ServerState::onAccepted(tcp::socket socket) {
    boost::system::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) return;  // gone already: the socket closes here
    const asio::ip::address client = remote.address();
    const auto held = byAddress.find(client);
    const bool full = held != byAddress.end() && held->second.size() >= limits.connectionsPerAddress;
    const bool othersWait = std::any_of(waiting.begin(), waiting.end(), [&](const auto& w) { return w->client == client; });
    if (full && (othersWait || !makeRoom(&held->second))) {
        // It waits, unread, behind those of its address that came first.
        auto newcomer = std::make_shared<WaitingNewcomer>(std::move(socket), client);
        waiting.push_back(newcomer);
        newcomer->deadline.expires_after(limits.placeDeadline);
        newcomer->deadline.async_wait([this, weak = std::weak_ptr<WaitingNewcomer>(newcomer)](boost::system::error_code ec) {
            const auto newcomer = weak.lock();
            if (ec || !newcomer) return;
            std::erase(waiting, newcomer);  // closed unread
        });
        return;
    }
    admit(std::move(socket), client);
}

void ServerState::admit(tcp::socket socket, const asio::ip::address& client) {
    std::make_shared<Connection>(*this, std::move(socket), client)->start();
}

bool ServerState::makeRoom(const std::vector<Connection*>* among) {
    Connection* leaving = nullptr;
    Connection::Stall longest{};
    const auto consider = [&](Connection* connection) {
        const std::optional<Connection::Stall> stall = connection->stall();
        if (!stall) return;
        const bool before = leaving == nullptr || (stall->closing && !longest.closing) ||
                            (stall->closing == longest.closing && stall->since < longest.since);
        if (!before) return;
        leaving = connection;
        longest = *stall;
    };
    if (among != nullptr) {
        for (Connection* connection : *among) consider(connection);
    } else {
        for (Connection* connection : connections) consider(connection);
    }
    if (leaving == nullptr) return false;
    leaving->close();
    return true;
}

void ServerState::offerPlaces() {
    if (offering || waiting.empty()) return;
    offering = true;
    asio::post(*loop, [this] {
        offering = false;
        if (!acceptor.is_open()) return;  // closing: they go with the rest
        for (auto next = waiting.begin(); next != waiting.end();) {
            const std::shared_ptr<WaitingNewcomer> newcomer = *next;
            const auto held = byAddress.find(newcomer->client);
            const bool room = held == byAddress.end() || held->second.size() < limits.connectionsPerAddress ||
                              makeRoom(&held->second);
            if (!room) {
                ++next;
                continue;
            }
            next = waiting.erase(next);
            newcomer->deadline.cancel();
            admit(std::move(newcomer->socket), newcomer->client);
        }
    });
}

bool ServerState::placeWanted(const asio::ip::address& client) const {
    return awaitingPlace ||
           std::any_of(waiting.begin(), waiting.end(), [&](const auto& newcomer) { return newcomer->client == client; });
}

}  // namespace corvana::host
