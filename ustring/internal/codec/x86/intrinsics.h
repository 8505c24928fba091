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
