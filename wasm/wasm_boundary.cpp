/*
 * Carries texts, file bytes and errors between JavaScript and the module's memory. Texts leave
 * through one shared TextDecoder, while bytes enter either as a copy made by bytesOf or through a
 * lent buffer that the page fills itself. Lending has a fixed order: lend gives a handle, bytes
 * gives a view to write through, and take moves the buffer into a TextBuffer and drops the handle,
 * so a handle can be taken just once.
 */
#include "wasm/wasm_boundary.h"

#include <emscripten.h>

// Copies a string of bytes into the module's memory. Returns 0, having copied
// nothing usable, when a character lies above U+00FF (then the string is not
// a byte string).
EM_JS(int, corvanaCopyByteString, (emscripten::EM_VAL handle, char* out, int length), {
    var s = Emval.toValue(handle);
    for (var i = 0; i < length; ++i) {
        var c = s.charCodeAt(i);
        if (c > 255) return 0;
        HEAPU8[out + i] = c;
    }
    return 1;
});

namespace corvana::wasm {

val jsString(std::string_view text) {
    static const val decoder = [] {
        val options = val::object();
        // Despite its name, this option keeps a leading U+FEFF in the result; by default
        // TextDecoder drops it.
        options.set("ignoreBOM", true);
        return val::global("TextDecoder").new_(val("utf-8"), options);
    }();
    return decoder.call<val>(
        "decode", val(emscripten::typed_memory_view(text.size(),
                                                    reinterpret_cast<const unsigned char*>(text.data()))));
}

void throwTypeError(const char* message) { val::global("TypeError").new_(val(message)).throw_(); }

void logUnexpectedFailure(std::string_view cause) {
    val::global("console").call<void>("error", val("Corvana: an unexpected failure: "), jsString(cause));
}

std::string bytesOf(const val& input) {
    if (input.isString()) {
        const int length = input["length"].as<int>();
        std::string bytes(static_cast<std::size_t>(length), '\0');
        if (corvanaCopyByteString(input.as_handle(), bytes.data(), length) != 0) return bytes;
        // Releases the copy first, so freeing it does not depend on a JavaScript exception running
        // C++ destructors.
        bytes = std::string();
        throwTypeError("file bytes: the string holds a character above U+00FF");
    }
    val array = input;
    if (input.instanceof(val::global("ArrayBuffer"))) {
        // The Uint8Array is a view over the same ArrayBuffer, so wrapping adds no second copy.
        array = val::global("Uint8Array").new_(input);
    } else if (!input.instanceof(val::global("Uint8Array"))) {
        throwTypeError("file bytes: expected a Uint8Array, an ArrayBuffer or a byte string");
    }
    const std::size_t length = array["length"].as<std::size_t>();
    std::string bytes(length, '\0');
    // One copy, straight from the JavaScript array into the module.
    val(emscripten::typed_memory_view(length, reinterpret_cast<unsigned char*>(bytes.data()))).call<void>("set", array);
    return bytes;
}

double LentBuffers::lend(double byteLength) {
    // Written as a negation so that NaN, for which every comparison is false, is refused too. The
    // upper bound keeps the cast below in range; a fraction is cut off there.
    if (!(byteLength >= 0) || byteLength > static_cast<double>(std::string().max_size())) {
        throwTypeError("lendBuffer: expected a size in bytes");
    }
    const auto size = static_cast<std::size_t>(byteLength);
    // Handles start at 1, which leaves 0 free to mean "no buffer" in ScreenSession::takeLentBytes.
    const long long handle = ++lastHandle_;
    lent_[handle] = Lent{std::shared_ptr<char[]>(new char[size > 0 ? size : 1]), size};
    return static_cast<double>(handle);
}

val LentBuffers::bytes(double handle) const {
    const auto lent = lent_.find(static_cast<long long>(handle));
    if (lent == lent_.end()) throwTypeError("lentBytes: no buffer was lent under that handle");
    const Lent& buffer = lent->second;
    return val(emscripten::typed_memory_view(buffer.size, reinterpret_cast<unsigned char*>(buffer.bytes.get())));
}

TextBuffer LentBuffers::take(long long handle, const char* refusal) {
    const auto lent = lent_.find(handle);
    if (lent == lent_.end()) throwTypeError(refusal);
    Lent buffer = std::move(lent->second);
    lent_.erase(lent);
    // Read before the call: arguments have no fixed evaluation order, so get() beside the move
    // could see an already emptied pointer.
    const char* data = buffer.bytes.get();
    return TextBuffer(data, buffer.size, std::move(buffer.bytes));
}

}  // namespace corvana::wasm
