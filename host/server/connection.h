#pragma once
// One client connection of the page server: reads a request (its headers
// within the header deadline), answers it, and reads the next while the
// client keeps it alive. Only the server's own files include it.
//
// connection.cpp reads requests and writes answers, file_streaming.cpp
// streams a file body, connection_places.cpp holds the places connections
// take and the choice of the one that gives way to a newcomer.
#ifndef BOOST_BEAST_USE_STD_STRING_VIEW
#define BOOST_BEAST_USE_STD_STRING_VIEW
#endif
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/server/server_state.h"

namespace corvana::host {

using Clock = std::chrono::steady_clock;

template <class Body>
struct Outgoing;

// How often the server looks at what the client of an answer has taken; an
// answer whose client took nothing for as long may give its place.
std::chrono::milliseconds progressSampling(const ServerLimits& limits);

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(ServerState& server, boost::asio::ip::tcp::socket socket, boost::asio::ip::address client);
    ~Connection();

    void start();
    // Ends the connection at once and frees its place; whatever it still
    // waits for ends with an error, and a route's work for it is told.
    void close();

    // Since when the connection has made no progress, when it may give its
    // place to a newcomer (connection_places.cpp). Closing ones come first.
    struct Stall {
        bool closing;
        Clock::time_point since;
    };
    std::optional<Stall> stall();

    // A route's answer, on the loop's thread.
    void deliver(HttpResponse answer, const std::shared_ptr<PendingAnswer::State>& from);

private:
    // What the connection is doing, for the choice of the one that gives way.
    enum class Phase {
        Waiting,    // for a request, whole or in part
        Answering,  // from a whole request to the end of its answer
        Closing,    // after its last answer
    };
    void enter(Phase phase);
    // The place the connection holds among its address's and in all, given
    // back once.
    void leave();

    // ---- reading a request ----
    void readRequest();
    void newParser();
    void skipEmptyLines();
    void readHeaders();
    void onHeaders(boost::beast::error_code ec);
    void readBody();
    void refuseRequest(boost::beast::error_code ec);
    void onRequest();
    void answerFromPage(const boost::beast::http::request<boost::beast::http::string_body>& req);
    void sendContinue();
    void handOver(const RouteHandler& handler, boost::beast::http::request<boost::beast::http::string_body>& req);
    void watchForHangUp();

    // ---- writing an answer ----
    // The server's own answer of `status`, in the route's form on a route's
    // path; the connection closes after a refusal.
    void sendOwn(int status, bool refusal);
    template <class Body>
    void send(boost::beast::http::response<Body>&& response);
    template <class Body>
    void writeSome(const std::shared_ptr<Outgoing<Body>>& out);
    // A route's answer, or one the server writes itself, as it goes out.
    void sendAnswer(HttpResponse answer);
    std::uint64_t takenByClient();
    // Notes what the client has taken since the last look.
    void sampleProgress();
    void watchProgress();
    void answered(bool last);
    void closeAfterAnswer();
    void discardUntilClosed();

    // ---- a file body: its header first, then its pieces, each read while
    // the one before it is sent (file_streaming.cpp) ----
    struct FileSend {
        explicit FileSend(std::shared_ptr<const FileBody> body)
            : body(std::move(body)), readAt(this->body->offset()), end(this->body->offset() + this->body->length()) {}
        std::shared_ptr<const FileBody> body;
        std::uint64_t readAt, end;           // the part still to be read
        std::shared_ptr<std::string> ahead;  // read, waiting to be sent
        std::shared_ptr<std::string> piece;  // being sent
        std::size_t written = 0;             // of `piece`
        bool reading = false, writing = false, started = false, last = false;
    };
    void sendFile(HttpResponse answer);
    void startFileBody(bool last);
    void readAhead();
    void onPiece(const std::shared_ptr<std::string>& piece, bool whole);
    void sendPiece();
    void writePiece();

    ServerState& server_;
    boost::beast::tcp_stream stream_;
    const boost::asio::ip::address client_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    const Route* route_ = nullptr;  // the route of the request being read, if it has one
    unsigned version_ = 11;
    bool keepAlive_ = true;
    bool head_ = false;
    std::shared_ptr<PendingAnswer::State> pending_;  // while a route owes the answer
    std::shared_ptr<Connection> self_;               // holds it meanwhile
    std::unique_ptr<FileSend> file_;                 // while a file body goes out
    Phase phase_ = Phase::Waiting;
    Clock::time_point since_ = Clock::now();  // of the phase
    boost::asio::steady_timer progressCheck_;   // while an answer goes out
    std::uint64_t written_ = 0;                 // to the connection
    std::uint64_t takenAtSample_ = 0;           // by the client, at the last look
    Clock::time_point lastTaken_;               // when the client last took a byte
    int answers_ = 0;                           // given on this connection
    bool closed_ = false;
    bool left_ = false;  // its place given back
};

}  // namespace corvana::host
