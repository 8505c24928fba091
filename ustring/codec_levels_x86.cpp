// x86 and x86-64: the levels the processor reports through CPUID, each
// only once the operating system is seen to save its registers (XGETBV),
// and the kernel table of each level.

#include <cpuid.h>

#include "ustring/internal/codec_kernels_x86.h"
#include "ustring/internal/codec_levels.h"

namespace ustring_codec {

namespace {

struct CpuidRegisters {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters cpuid(unsigned leaf, unsigned subleaf) {
    CpuidRegisters r;
    // An unknown leaf reads as no features (clang declares the maximum signed).
    if (static_cast<unsigned>(__get_cpuid_max(0, nullptr)) < leaf) return r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

// The register states the operating system saves on a context switch.
uint64_t saved_register_states() {
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

bool has(unsigned reg, unsigned bit) { return (reg >> bit) & 1u; }

constexpr uint64_t kSseAvxStates = 0x6;   // XMM and YMM
constexpr uint64_t kAvx512States = 0xE6;  // and opmask, ZMM0-15 upper, ZMM16-31

struct Features {
    bool sse2 = false, avx2 = false, avx512 = false;
};

Features detect() {
    Features f;
    const CpuidRegisters one = cpuid(1, 0);
    f.sse2 = has(one.edx, 26);
    const bool osxsave = has(one.ecx, 27);
    if (!osxsave) return f;
    const uint64_t states = saved_register_states();
    const CpuidRegisters seven = cpuid(7, 0);
    const bool avx = has(one.ecx, 28);
    const bool bmi1 = has(seven.ebx, 3), bmi2 = has(seven.ebx, 8);
    // -mavx2 lets the compiler use SSSE3 and SSE4.1/4.2 too, and the level
    // is built with -mpopcnt: each must be there.
    const bool ssse3 = has(one.ecx, 9), sse41 = has(one.ecx, 19), sse42 = has(one.ecx, 20),
               popcnt = has(one.ecx, 23);
    f.avx2 = f.sse2 && ssse3 && sse41 && sse42 && popcnt && avx && has(seven.ebx, 5) && bmi1 &&
             bmi2 && (states & kSseAvxStates) == kSseAvxStates;
    const bool avx512f = has(seven.ebx, 16), avx512bw = has(seven.ebx, 30),
               avx512vl = has(seven.ebx, 31), avx512vbmi = has(seven.ecx, 1),
               avx512vbmi2 = has(seven.ecx, 6);
    f.avx512 = f.avx2 && avx512f && avx512bw && avx512vl && avx512vbmi && avx512vbmi2 &&
               (states & kAvx512States) == kAvx512States;
    return f;
}

const Features& features() {
    static const Features f = detect();
    return f;
}

// The kernels of each level.
const Kernels kSse2Kernels = {sse2::decode_utf8,  sse2::count_utf16_units,
                              sse2::decode_utf16, sse2::utf16_length,
                              sse2::encode_utf16, sse2::first_malformed_utf8};
const Kernels kAvx2Kernels = {avx2::decode_utf8,  avx2::count_utf16_units,
                              avx2::decode_utf16, avx2::utf16_length,
                              avx2::encode_utf16, avx2::first_malformed_utf8};
const Kernels kAvx512Kernels = {avx512::decode_utf8,  avx512::count_utf16_units,
                                avx512::decode_utf16, avx512::utf16_length,
                                avx512::encode_utf16, avx512::first_malformed_utf8};

}  // namespace

bool level_supported(Level level) {
    switch (level) {
        case Level::scalar: return true;
        case Level::sse2: return features().sse2;
        case Level::avx2: return features().avx2;
        case Level::avx512: return features().avx512;
    }
    return false;
}

const Kernels& kernels_of(Level level) {
    switch (level) {
        case Level::sse2: return kSse2Kernels;
        case Level::avx2: return kAvx2Kernels;
        case Level::avx512: return kAvx512Kernels;
        case Level::scalar: break;
    }
    return kScalarKernels;
}

}  // namespace ustring_codec
