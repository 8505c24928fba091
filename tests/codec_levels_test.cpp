// The choice of the codec level: the processor's best level is one it has,
// every level up to it is there too (each includes the ones before it), a
// level above it cannot be forced, and an x86 build finds at least SSE2,
// which every processor that runs its executables has.

#include <gtest/gtest.h>

#include "ustring/internal/codec_levels.h"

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

}  // namespace
