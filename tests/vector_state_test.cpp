// Every kernel of every level returns with the upper halves of the vector
// registers clean, as the x86 calling convention expects of AVX code. Code
// built without AVX (the rest of the library and its callers) otherwise
// pays for each legacy SSE instruction after the call: a kernel that lost
// its vzeroupper on one path once made short texts four times slower.
// x86 only: the processor tells which register states are in use
// (XGETBV with ECX = 1).

#include <cpuid.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ustring/internal/codec/levels.h"

namespace {

// The upper 128 bits of YMM0-15 and the upper 256 bits of ZMM0-15; the
// registers from 16 up cost legacy SSE code nothing.
constexpr uint64_t kUpperHalves = (1u << 2) | (1u << 6);

bool can_read_states_in_use() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 0xD) return false;
    __cpuid_count(1, 0, eax, ebx, ecx, edx);
    if (((ecx >> 27) & 1) == 0) return false;  // no OSXSAVE
    __cpuid_count(0xD, 1, eax, ebx, ecx, edx);
    return ((eax >> 2) & 1) != 0;  // XGETBV with ECX = 1
}

uint64_t upper_halves_in_use() {
    uint32_t lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
    return ((uint64_t(hi) << 32) | lo) & kUpperHalves;
}

// Runs `call` and tells whether it left the upper halves in use, when they
// were clean before it (otherwise there is nothing to tell).
template <typename Call>
void ExpectCleanAfter(const char* what, const std::string& input, Call call) {
    if (upper_halves_in_use() != 0) return;
    call();
    EXPECT_EQ(upper_halves_in_use(), 0u) << what << " on " << input.size() << " bytes";
}

TEST(VectorState, EveryKernelReturnsWithTheUpperHalvesClean) {
    if (!can_read_states_in_use()) GTEST_SKIP() << "the processor does not tell its states in use";
    const ustring_codec::Kernels& k = ustring_codec::active_kernels();
    // Short and long texts, plain ASCII and every sequence length, so that
    // each kernel leaves by its blocks, its runs and its last bytes.
    std::vector<std::string> texts;
    for (const std::string piece :
         {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "a\xC3\xA9"}) {
        for (std::size_t length : {5u, 40u, 100u, 300u}) {
            std::string text;
            while (text.size() < length) text += piece;
            texts.push_back(text);
        }
    }
    for (const std::string& text : texts) {
        const auto* first = reinterpret_cast<const unsigned char*>(text.data());
        const auto* last = first + text.size();
        std::vector<uint32_t> points(text.size() + 64);
        uint32_t* points_end = nullptr;
        ExpectCleanAfter("decode_utf8", text,
                         [&] { points_end = k.decode_utf8(first, last, points.data()); });
        bool holds_zero = true;
        ExpectCleanAfter("first_malformed_utf8", text, [&] {
            EXPECT_EQ(k.first_malformed_utf8(first, last, &holds_zero), text.size());
        });
        std::vector<char16_t> units(2 * text.size() + 64);
        char16_t* units_end = nullptr;
        ExpectCleanAfter("utf16_length", text, [&] { k.utf16_length(points.data(), points_end); });
        ExpectCleanAfter("encode_utf16", text, [&] {
            units_end = k.encode_utf16(points.data(), points_end, false, units.data());
        });
        *units_end = 0;
        const auto count = static_cast<uint32_t>(units_end - units.data());
        ExpectCleanAfter("count_utf16_units", text,
                         [&] { EXPECT_EQ(k.count_utf16_units(units.data(), UINT32_MAX), count); });
        ExpectCleanAfter("decode_utf16", text, [&] {
            k.decode_utf16(units.data(), units_end, false, false, points.data());
        });
        ExpectCleanAfter("decode_utf16_to_zero", text, [&] {
            const char16_t* stop = nullptr;
            k.decode_utf16_to_zero(units.data(), units_end + 1, false, &stop, points.data());
        });
    }
}

}  // namespace
