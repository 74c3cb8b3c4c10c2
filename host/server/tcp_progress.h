#pragma once
// What a client has taken of what the server sent on a TCP connection.
#include <cstdint>
#include <optional>

namespace corvana::host {

// The bytes the peer of the connected TCP socket `fd` has acknowledged so
// far; none when the system does not tell.
std::optional<std::uint64_t> bytesAcknowledged(int fd);

}  // namespace corvana::host
