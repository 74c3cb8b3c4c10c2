#pragma once
// The strict UTF-8 check that decides how decodeCsvBytes decodes a file: no
// overlong forms, no surrogates, nothing above U+10FFFF, no truncated or
// stray continuation bytes.
//
// The implementations give the same answer on every input: a vectorised one
// (native builds through simdjson's validator, the WebAssembly build on its
// 128-bit vectors, intake/utf8_check_simd128.h) and a portable one (every
// build, the reference the others are held to).
#include <string>
#include <string_view>

namespace corvana {

// True when the bytes are strict UTF-8; the fastest implementation of this build.
bool isStrictUtf8(std::string_view bytes);

// The portable implementation: a table-driven automaton that skips runs of ASCII.
bool isStrictUtf8Portable(std::string_view bytes);

// Which implementation isStrictUtf8 runs here: "portable", or "vectorised (NAME)"
// with the name of the instruction set chosen for this processor.
std::string strictUtf8Implementation();

}  // namespace corvana
