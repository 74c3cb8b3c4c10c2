// The streaming of a file body on a connection: after the answer's header,
// the part of the file goes out in pieces, each read by a few threads beside
// the loop while the one before it is sent, so that a large file is never
// held whole and no read waits on the loop.
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <cerrno>

#include "host/server/connection.h"

namespace corvana::host {

namespace asio = boost::asio;
namespace beast = boost::beast;

namespace {

constexpr std::size_t FILE_PIECE = 64 * 1024;

// `size` bytes of `fd` from `offset` into `into`; false when the file ends
// first or cannot be read.
bool readFully(int fd, char* into, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

void Connection::startFileBody(bool last) {
    file_->started = true;
    file_->last = last;
    sendPiece();
}

void Connection::readAhead() {
    FileSend& file = *file_;
    if (file.reading || file.ahead || file.readAt >= file.end) return;
    file.reading = true;
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(FILE_PIECE, file.end - file.readAt));
    asio::post(server_.fileReaders(), [self = shared_from_this(), body = file.body, at = file.readAt, size]() mutable {
        auto piece = std::make_shared<std::string>(size, '\0');
        const bool whole = readFully(body->fd(), piece->data(), size, at);
        // The connection goes back to the loop with the piece: its last owner
        // must never be this thread.
        asio::io_context& loop = *self->server_.loop;
        asio::post(loop, [self = std::move(self), piece, whole] { self->onPiece(piece, whole); });
    });
}

void Connection::onPiece(const std::shared_ptr<std::string>& piece, bool whole) {
    if (closed_ || !file_) return;
    FileSend& file = *file_;
    file.reading = false;
    if (!whole) return close();  // the file was cut short or cannot be read
    file.readAt += piece->size();
    file.ahead = piece;
    if (file.started && !file.writing) sendPiece();
}

// Sends the piece read ahead, and reads the next meanwhile; ends the answer
// when every piece has gone.
void Connection::sendPiece() {
    FileSend& file = *file_;
    if (file.ahead) {
        file.piece = std::move(file.ahead);
        file.written = 0;
        file.writing = true;
        readAhead();
        return writePiece();
    }
    if (file.reading) return;  // the next piece is on its way
    const bool last = file.last;
    file_.reset();
    answered(last);
}

void Connection::writePiece() {
    FileSend& file = *file_;
    stream_.async_write_some(asio::buffer(file.piece->data() + file.written, file.piece->size() - file.written),
                             [self = shared_from_this(), piece = file.piece](beast::error_code ec, std::size_t n) {
                                 if (ec || !self->file_) return self->close();
                                 self->written_ += n;
                                 FileSend& file = *self->file_;
                                 file.written += n;
                                 if (file.written < piece->size()) return self->writePiece();
                                 file.writing = false;
                                 self->sendPiece();
                             });
}

}  // namespace corvana::host
