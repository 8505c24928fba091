// Which codec level an x86 processor can run, from what it reports. The
// bits each level needs follow its compiler options (ustring/CMakeLists.txt):
// -mavx2 lets the compiler use SSSE3 and SSE4.1/4.2 as well, and the AVX2
// level is also built with BMI1, BMI2 and POPCNT.

#include "ustring/internal/codec/levels.h"

namespace ustring_codec {

namespace {

bool has(uint32_t reg, unsigned bit) { return (reg >> bit) & 1u; }

constexpr uint64_t kSseAvxStates = 0x6;   // XMM and YMM
constexpr uint64_t kAvx512States = 0xE6;  // and opmask, ZMM0-15 upper, ZMM16-31

}  // namespace

Level best_x86_level(const X86Report& r) {
    const bool sse2 = has(r.leaf1_edx, 26);
    if (!sse2) return Level::scalar;
    const bool osxsave = has(r.leaf1_ecx, 27);
    const uint64_t states = osxsave ? r.saved_states : 0;
    const bool ssse3 = has(r.leaf1_ecx, 9), sse41 = has(r.leaf1_ecx, 19),
               sse42 = has(r.leaf1_ecx, 20), popcnt = has(r.leaf1_ecx, 23),
               avx = has(r.leaf1_ecx, 28);
    const bool bmi1 = has(r.leaf7_ebx, 3), avx2 = has(r.leaf7_ebx, 5), bmi2 = has(r.leaf7_ebx, 8);
    const bool avx2_level = ssse3 && sse41 && sse42 && popcnt && avx && avx2 && bmi1 && bmi2 &&
                            (states & kSseAvxStates) == kSseAvxStates;
    if (!avx2_level) return Level::sse2;
    const bool avx512f = has(r.leaf7_ebx, 16), avx512bw = has(r.leaf7_ebx, 30),
               avx512vl = has(r.leaf7_ebx, 31), avx512vbmi = has(r.leaf7_ecx, 1),
               avx512vbmi2 = has(r.leaf7_ecx, 6);
    const bool avx512_level = avx512f && avx512bw && avx512vl && avx512vbmi && avx512vbmi2 &&
                              (states & kAvx512States) == kAvx512States;
    return avx512_level ? Level::avx512 : Level::avx2;
}

}  // namespace ustring_codec
