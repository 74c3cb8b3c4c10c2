#pragma once
// The text that a table's cells point into, read and never written: either a
// string of its own or bytes that the reader holds in some other way (a
// read-only mapping of the file, say), kept alive by a keeper for as long as
// the buffer lives.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace corvana {

class TextBuffer {
public:
    TextBuffer() = default;
    explicit TextBuffer(std::string text) {
        auto owned = std::make_shared<std::string>(std::move(text));
        data_ = owned->data();
        size_ = owned->size();
        keeper_ = std::move(owned);
    }
    // `size` bytes at `data`, valid while `keeper` lives.
    TextBuffer(const char* data, std::size_t size, std::shared_ptr<const void> keeper)
        : data_(data), size_(size), keeper_(std::move(keeper)) {}
    TextBuffer(TextBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          keeper_(std::move(other.keeper_)) {}
    TextBuffer& operator=(TextBuffer&& other) noexcept {
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        keeper_ = std::move(other.keeper_);
        return *this;
    }

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }
    // Leaves out the first n bytes (n <= size()); the keeper still holds them.
    void removePrefix(std::size_t n) {
        data_ += n;
        size_ -= n;
    }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::shared_ptr<const void> keeper_;
};

}  // namespace corvana
