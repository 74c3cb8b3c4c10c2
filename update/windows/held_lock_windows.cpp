// A held lock on Windows (install_layout.h's HeldLock): a C runtime
// descriptor whose handle, opened without delete sharing, keeps its file in
// place while it is open.
#include <io.h>

#include <utility>

#include "update/install_layout.h"

namespace corvana::update {

HeldLock::HeldLock(HeldLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HeldLock& HeldLock::operator=(HeldLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) _close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HeldLock::~HeldLock() {
    if (fd_ >= 0) _close(fd_);
}

}  // namespace corvana::update
