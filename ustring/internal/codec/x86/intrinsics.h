#pragma once

// The x86 vector intrinsics, for the level files of the codecs.
//
// GCC 12 warns that the placeholder vector behind its AVX-512 intrinsics
// (_mm512_undefined_*, which stands for "any value") is used uninitialised
// (GCC bug 105593, fixed in later releases); the warning points into the
// header, so it is silenced for the header alone.

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

namespace ustring_codec {
namespace {

// What an entry point of a level that uses 256- or 512-bit registers
// returns through: `result`, with the upper halves of the vector registers
// cleared, as code built without AVX expects after a call (otherwise each
// of its legacy SSE instructions pays for them). The compiler is meant to
// clear them itself, and misses some paths, such as a tail call to a
// helper that takes a vector. Only for files built with AVX.
template <typename T>
inline T with_upper_halves_cleared(T result) {
    _mm256_zeroupper();
    return result;
}

// `v` in a vector register, its value hidden from the compiler. A constant
// made once before a loop then stays in its register or on the stack; left
// as a known value, it may be built again inside the loop on every pass,
// from a general register, in three instructions.
template <typename V>
inline V held_in_register(V v) {
    __asm__("" : "+v"(v));
    return v;
}

}  // namespace
}  // namespace ustring_codec
