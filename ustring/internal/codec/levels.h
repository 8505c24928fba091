#pragma once

// The instruction-set levels of the codecs and the choice among them. Internal to the ustring
// library: the public codec functions of codec.h call the kernels of the active level; the tests,
// fuzz targets and benchmarks force each level in turn and compare it with the scalar functions,
// which are the reference of every level.

#include <cstddef>
#include <cstdint>

namespace ustring_codec {

// Each level includes the ones before it. A processor that has none of the
// vector levels, or another architecture, runs the scalar code.
enum class Level : uint8_t { scalar, sse2, avx2, avx512 };

constexpr Level kLevels[] = {Level::scalar, Level::sse2, Level::avx2, Level::avx512};

// "scalar", "sse2", "avx2" or "avx512".
const char* level_name(Level level);

// The reference functions, one code point or unit at a time.
namespace scalar {
#include "ustring/internal/codec/functions.h"
}  // namespace scalar

// The codec functions of one level. Each gives, for every input, exactly
// what the scalar function of the same name gives, and reads and writes
// only what that one may (codec.h).
struct Kernels {
    // Each has the type of its scalar twin, so the signatures are the ones
    // of functions.h.
    decltype(&scalar::decode_utf8) decode_utf8;
    decltype(&scalar::count_utf16_units) count_utf16_units;
    decltype(&scalar::decode_utf16) decode_utf16;
    decltype(&scalar::utf16_length) utf16_length;
    decltype(&scalar::encode_utf16) encode_utf16;
    decltype(&scalar::first_malformed_utf8) first_malformed_utf8;
    decltype(&scalar::decode_utf16_to_zero) decode_utf16_to_zero;
};

// What an x86 processor reports of itself: the registers of CPUID leaf 1
// and of leaf 7 (subleaf 0), and the register states that the operating
// system saves (XCR0), which count only when leaf 1 says that the system
// lets them be read (OSXSAVE).
struct X86Report {
    uint32_t leaf1_ecx = 0;
    uint32_t leaf1_edx = 0;
    uint32_t leaf7_ebx = 0;
    uint32_t leaf7_ecx = 0;
    uint64_t saved_states = 0;
};

// The best level that a processor with this report can run: every
// instruction set that the level's compiler options let the compiler use
// is there, and the system saves the registers the level uses. Pure, so
// that it is tested on every platform.
Level best_x86_level(const X86Report& report);

// True when the processor reports `level` and the operating system saves
// the registers it uses.
bool level_supported(Level level);

// The best supported level: the one the codecs use unless it is forced.
Level best_level();

// The level the codecs use now; the best one is picked at first use.
Level active_level();

// Makes the codecs use `level` from now on and returns true; returns false,
// changing nothing, when the processor lacks it. For tests and benchmarks:
// a call while another thread runs a codec is a data race on nothing but
// the choice, and that codec finishes with either level's exact result.
bool force_level(Level level);

// The kernels of the active level.
const Kernels& active_kernels();

extern const Kernels kScalarKernels;

// Provided by the file of this architecture: the kernels of a supported
// level (the scalar ones for a level this architecture has no code for).
const Kernels& kernels_of(Level level);

}  // namespace ustring_codec
