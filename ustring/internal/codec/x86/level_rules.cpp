// Which codec level an x86 processor can run, from what it reports. What
// each level requires is written once, in its folder's level.cmake, beside
// the compiler options it follows from; the build writes the requirements
// out for this file (level_requirements.inc).

#include <cstdint>

#include "ustring/internal/codec/levels.h"

namespace ustring_codec {

namespace {

// The CPUID registers of X86Report.
enum class Register { leaf1_ecx, leaf1_edx, leaf7_ebx, leaf7_ecx };

struct RequiredBit {
    Register reg;
    unsigned bit;
};

// One level's own requirements, beside those of the levels before it.
struct LevelRequirements {
    Level level;
    RequiredBit bits[16];
    unsigned bit_count;
    uint64_t saved_states;  // every bit of these must be saved
};

constexpr LevelRequirements kRequirements[] = {
#include "level_requirements.inc"
};

constexpr unsigned kOsxsaveBit = 27;  // leaf 1 ECX: XCR0 may be read

uint32_t value_of(const X86Report& report, Register reg) {
    switch (reg) {
        case Register::leaf1_ecx: return report.leaf1_ecx;
        case Register::leaf1_edx: return report.leaf1_edx;
        case Register::leaf7_ebx: return report.leaf7_ebx;
        case Register::leaf7_ecx: return report.leaf7_ecx;
    }
    return 0;
}

bool meets(const X86Report& report, const LevelRequirements& needs) {
    for (unsigned i = 0; i < needs.bit_count; ++i) {
        if (((value_of(report, needs.bits[i].reg) >> needs.bits[i].bit) & 1u) == 0) return false;
    }
    if (needs.saved_states == 0) return true;
    const bool readable = (report.leaf1_ecx >> kOsxsaveBit) & 1u;
    return readable && (report.saved_states & needs.saved_states) == needs.saved_states;
}

}  // namespace

Level best_x86_level(const X86Report& report) {
    Level best = Level::scalar;
    for (const LevelRequirements& needs : kRequirements) {
        if (!meets(report, needs)) break;  // each level includes the ones before it
        best = needs.level;
    }
    return best;
}

}  // namespace ustring_codec
