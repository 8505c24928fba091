// x86 and x86-64: what the processor reports through CPUID and XGETBV, the
// level it can run by the rules of level_rules.cpp, and the kernel
// table of each level.

#include <cpuid.h>

#include "ustring/internal/codec/x86/kernels.h"
#include "ustring/internal/codec/levels.h"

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

// What this processor reports; the register states are read only where
// the system lets them be (OSXSAVE).
X86Report report() {
    X86Report r;
    const CpuidRegisters one = cpuid(1, 0);
    const CpuidRegisters seven = cpuid(7, 0);
    r.leaf1_ecx = one.ecx;
    r.leaf1_edx = one.edx;
    r.leaf7_ebx = seven.ebx;
    r.leaf7_ecx = seven.ecx;
    if ((one.ecx >> 27) & 1u) r.saved_states = saved_register_states();
    return r;
}

Level best_reported() {
    static const Level best = best_x86_level(report());
    return best;
}

// The kernels of each level.
const Kernels kSse2Kernels = {
    sse2::decode_utf8,  sse2::count_utf16_units,    sse2::decode_utf16,        sse2::utf16_length,
    sse2::encode_utf16, sse2::first_malformed_utf8, sse2::decode_utf16_to_zero};
const Kernels kAvx2Kernels = {
    avx2::decode_utf8,  avx2::count_utf16_units,    avx2::decode_utf16,        avx2::utf16_length,
    avx2::encode_utf16, avx2::first_malformed_utf8, avx2::decode_utf16_to_zero};
const Kernels kAvx512Kernels = {avx512::decode_utf8,         avx512::count_utf16_units,
                                avx512::decode_utf16,        avx512::utf16_length,
                                avx512::encode_utf16,        avx512::first_malformed_utf8,
                                avx512::decode_utf16_to_zero};

}  // namespace

bool level_supported(Level level) { return level <= best_reported(); }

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
