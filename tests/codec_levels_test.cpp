// The choice of the codec level: the processor's best level is one it has,
// every level up to it is there too (each includes the ones before it), a
// level above it cannot be forced, and an x86 build finds at least SSE2,
// which every processor that runs its executables has.

#include <gtest/gtest.h>

#include "ustring/internal/codec/levels.h"

namespace {

using ustring_codec::Level;

// Set by the build: 1 for x86 and x86-64 targets.
constexpr bool kX86Target = TARN_X86_TARGET != 0;

// Restores the level a test found when it ends.
class CodecLevels : public testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(ustring_codec::force_level(level_before_)); }
    const Level level_before_ = ustring_codec::active_level();
};

TEST_F(CodecLevels, LevelsUpToTheBestAreSupportedAndNoneAbove) {
    const Level best = ustring_codec::best_level();
    for (Level level : ustring_codec::kLevels) {
        const bool expected = level <= best;
        EXPECT_EQ(ustring_codec::level_supported(level), expected)
            << ustring_codec::level_name(level);
    }
}

TEST_F(CodecLevels, ForcingAMissingLevelFailsAndChangesNothing) {
    for (Level level : ustring_codec::kLevels) {
        const Level before = ustring_codec::active_level();
        const bool forced = ustring_codec::force_level(level);
        EXPECT_EQ(forced, ustring_codec::level_supported(level))
            << ustring_codec::level_name(level);
        EXPECT_EQ(ustring_codec::active_level(), forced ? level : before);
    }
}

TEST_F(CodecLevels, X86BuildsFindSse2) {
    if (!kX86Target) GTEST_SKIP() << "not an x86 build";
    EXPECT_TRUE(ustring_codec::level_supported(Level::sse2));
    EXPECT_GE(ustring_codec::best_level(), Level::sse2);
}

// The level a processor can run, from what it reports: every instruction
// set that a level's compiler options let the compiler use must be there,
// and the system must save the level's registers.
TEST(CodecLevelRules, PickTheBestLevelTheReportAllows) {
    using ustring_codec::X86Report;
    constexpr uint32_t kSse2 = 1u << 26;  // leaf 1, EDX
    constexpr uint32_t kSsse3 = 1u << 9, kSse41 = 1u << 19, kSse42 = 1u << 20, kPopcnt = 1u << 23,
                       kOsxsave = 1u << 27, kAvx = 1u << 28;  // leaf 1, ECX
    constexpr uint32_t kBmi1 = 1u << 3, kAvx2 = 1u << 5, kBmi2 = 1u << 8, kAvx512f = 1u << 16,
                       kAvx512bw = 1u << 30, kAvx512vl = 1u << 31;  // leaf 7, EBX
    constexpr uint32_t kVbmi = 1u << 1, kVbmi2 = 1u << 6;           // leaf 7, ECX
    constexpr uint32_t kAvx2Ecx = kSsse3 | kSse41 | kSse42 | kPopcnt | kOsxsave | kAvx;
    constexpr uint32_t kAvx2Ebx = kBmi1 | kAvx2 | kBmi2;
    constexpr uint32_t kAvx512Ebx = kAvx2Ebx | kAvx512f | kAvx512bw | kAvx512vl;
    constexpr uint64_t kYmm = 0x6, kZmm = 0xE6;
    struct Row {
        const char* name;
        X86Report report;
        Level expected;
    };
    const Row rows[] = {
        {"nothing", {}, Level::scalar},
        {"SSE2", {0, kSse2, 0, 0, 0}, Level::sse2},
        {"AVX2", {kAvx2Ecx, kSse2, kAvx2Ebx, 0, kYmm}, Level::avx2},
        {"AVX2 without SSE2", {kAvx2Ecx, 0, kAvx2Ebx, 0, kYmm}, Level::scalar},
        {"AVX2 without POPCNT", {kAvx2Ecx & ~kPopcnt, kSse2, kAvx2Ebx, 0, kYmm}, Level::sse2},
        {"AVX2 without SSSE3", {kAvx2Ecx & ~kSsse3, kSse2, kAvx2Ebx, 0, kYmm}, Level::sse2},
        {"AVX2 without SSE4.1", {kAvx2Ecx & ~kSse41, kSse2, kAvx2Ebx, 0, kYmm}, Level::sse2},
        {"AVX2 without SSE4.2", {kAvx2Ecx & ~kSse42, kSse2, kAvx2Ebx, 0, kYmm}, Level::sse2},
        {"AVX2 without BMI2", {kAvx2Ecx, kSse2, kAvx2Ebx & ~kBmi2, 0, kYmm}, Level::sse2},
        {"AVX2, YMM not saved", {kAvx2Ecx, kSse2, kAvx2Ebx, 0, 0x2}, Level::sse2},
        {"AVX2, no OSXSAVE", {kAvx2Ecx & ~kOsxsave, kSse2, kAvx2Ebx, 0, kYmm}, Level::sse2},
        {"AVX-512", {kAvx2Ecx, kSse2, kAvx512Ebx, kVbmi | kVbmi2, kZmm}, Level::avx512},
        {"AVX-512 without VBMI2", {kAvx2Ecx, kSse2, kAvx512Ebx, kVbmi, kZmm}, Level::avx2},
        {"AVX-512 without BW",
         {kAvx2Ecx, kSse2, kAvx512Ebx & ~kAvx512bw, kVbmi | kVbmi2, kZmm},
         Level::avx2},
        {"AVX-512, ZMM not saved",
         {kAvx2Ecx, kSse2, kAvx512Ebx, kVbmi | kVbmi2, kYmm},
         Level::avx2},
        {"AVX-512 without POPCNT",
         {kAvx2Ecx & ~kPopcnt, kSse2, kAvx512Ebx, kVbmi | kVbmi2, kZmm},
         Level::sse2},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ustring_codec::best_x86_level(row.report), row.expected) << row.name;
    }
}

}  // namespace
