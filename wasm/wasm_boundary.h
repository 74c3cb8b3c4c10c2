#pragma once
// What every WebAssembly entry point of the core shares (the `*_wasm.cpp`
// files): texts out, bytes in, refusals and programming errors.
//
// Rules of the boundary:
// - No C++ exception reaches JavaScript. A refusal of the input becomes
//   {error: message}; a call with arguments of the wrong kind is a programming
//   error and raises a TypeError.
// - Large data stays inside the module; tables never cross into JavaScript.
// - File bytes come in as a Uint8Array, an ArrayBuffer or a string of bytes
//   (one character per byte, as FileReader.readAsBinaryString gives).
// - Texts go out as JavaScript strings made by `jsString`, never by embind's
//   own std::string conversion: that one drops a leading U+FEFF, of the whole
//   text and again after every U+0000.
#include <emscripten/val.h>

#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "intake/text_buffer.h"
#include "intake/user_error.h"

namespace corvana::wasm {

using emscripten::val;

// UTF-8 text as a JavaScript string, every character kept.
val jsString(std::string_view text);

[[noreturn]] void throwTypeError(const char* message);

// Writes the cause of a failure that no rule foresees to the console (the
// user sees the screen's fixed message instead).
void logUnexpectedFailure(std::string_view cause);

// The bytes of a file as the page passes them, copied once into the module.
// Anything else raises a TypeError.
std::string bytesOf(const val& input);

// The buffers a session lends the page for picked files: the page writes a
// file's bytes straight into the module's memory, then names the buffer by
// its handle in the action that finishes the load.
class LentBuffers {
public:
    // Sets aside `byteLength` bytes; returns the handle. The bytes are not
    // cleared first: the page writes every one of them, and clearing a large
    // buffer would delay the paint of the working card.
    double lend(double byteLength);
    // A Uint8Array over a lent buffer. Valid until the next call into the
    // module, which may move the memory.
    val bytes(double handle) const;
    // Hands back the buffer as the text of a table (which keeps it alive) and
    // forgets the handle. A handle that was not lent raises a TypeError
    // with `refusal` as its message.
    TextBuffer take(long long handle, const char* refusal);

private:
    struct Lent {
        std::shared_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    std::map<long long, Lent> lent_;
    long long lastHandle_ = 0;
};

// Runs an export: a refusal becomes {error: message}; any other failure
// (such as running out of memory) becomes {error: ""}, an error without a
// message, for which the page shows its fixed fallback text.
template <class F>
val guarded(F&& run) {
    std::string message;
    try {
        return run();
    } catch (const UserError& e) {
        message = e.what();
    } catch (const std::exception&) {
        message.clear();
    }
    val result = val::object();
    result.set("error", jsString(message));
    return result;
}

}  // namespace corvana::wasm
