#pragma once
// The strict UTF-8 check on WebAssembly's 128-bit vectors, the one that
// isStrictUtf8 runs in the WebAssembly build. It exists only where the
// compiler targets those vectors (-msimd128).
#include <string_view>

namespace corvana {

#if defined(__wasm_simd128__)
// True when the bytes are strict UTF-8; the same answer as isStrictUtf8Portable.
bool isStrictUtf8Simd128(std::string_view bytes);
#endif

}  // namespace corvana
