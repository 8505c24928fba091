// The UTF-16 codec functions of the active level beside the scalar
// reference, on the same inputs: the same code points or units, the same
// returned end, and nothing written past the room each may use. The test
// program runs this once at every level the processor has
// (every_level_main.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/every_level.h"
#include "tests/support/guarded_memory.h"
#include "tests/support/level_comparison.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/codec.h"

namespace {

namespace scalar = ustring_codec::scalar;

using Units = std::vector<char16_t>;
using Points = std::vector<uint32_t>;

constexpr size_t kGuardSlots = 48;
constexpr char16_t kUnitGuard = 0xA5A5;

// A copy of `values` that ends where an inaccessible page begins, so that a
// read past the input faults at once; valid until the next call.
template <typename T>
const T* AtPageEnd(const std::vector<T>& values) {
    static GuardedMemory memory(1 << 16);
    const size_t bytes = values.size() * sizeof(T);
    EXPECT_LE(bytes, memory.usable());
    unsigned char* first = memory.end() - bytes;
    if (bytes != 0) std::memcpy(first, values.data(), bytes);
    return reinterpret_cast<const T*>(first);
}

char16_t Swapped(char16_t unit) { return static_cast<char16_t>((unit << 8) | (unit >> 8)); }

// The units a decoder reading in the given order sees as `units`.
Units InOrder(const Units& units, bool big_endian) {
    if (!big_endian) return units;
    Units swapped;
    for (char16_t unit : units) swapped.push_back(Swapped(unit));
    return swapped;
}

std::string Describe(const Units& units) {
    std::string text;
    char hex[8];
    for (char16_t unit : units) {
        std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(unit));
        text += hex;
    }
    return text;
}

// Decodes `units` (as the decoder sees them) in both orders, with and
// without a readable zero unit after them, at the active level and with the
// scalar reference. The input ends where an inaccessible page begins.
void ExpectDecodingMatches(const Units& units) {
    for (bool big_endian : {false, true}) {
        const Units input = InOrder(units, big_endian);
        const char16_t* first = AtPageEnd(input);
        const char16_t* last = first + input.size();
        for (bool last_is_zero_unit : {false, true}) {
            const auto expected = level_comparison::Utf16(ustring_codec::kScalarKernels, first,
                                                          last, big_endian, last_is_zero_unit);
            const auto actual = level_comparison::Utf16(ustring_codec::active_kernels(), first,
                                                        last, big_endian, last_is_zero_unit);
            ASSERT_EQ(level_comparison::Difference(expected, actual), "")
                << "units " << Describe(units) << " big_endian " << big_endian
                << " last_is_zero_unit " << last_is_zero_unit;
        }
    }
}

// Encodes `points` in both orders at the active level and with the scalar
// reference, into an array of exactly utf16_length units and guards; the
// input ends where an inaccessible page begins.
void ExpectEncodingMatches(const Points& points) {
    const uint32_t* first = AtPageEnd(points);
    const uint32_t* last = first + points.size();
    const uint64_t length = scalar::utf16_length(first, last);
    ASSERT_EQ(ustring_codec::utf16_length(first, last), length);
    for (bool big_endian : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "code points " << points.size() << " big_endian " << big_endian);
        Units expected(length + kGuardSlots, kUnitGuard);
        Units actual(length + kGuardSlots, kUnitGuard);
        const char16_t* expected_end =
            scalar::encode_utf16(first, last, big_endian, expected.data());
        const char16_t* actual_end =
            ustring_codec::encode_utf16(first, last, big_endian, actual.data());
        ASSERT_EQ(expected_end - expected.data(), static_cast<std::ptrdiff_t>(length));
        ASSERT_EQ(actual_end - actual.data(), static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(actual, expected) << "units or guards differ";
    }
}

// Counts in a text of exactly `units` (which must hold a zero unit when
// there is no limit), with every limit up to its size and with none; the
// text ends where an inaccessible page begins.
void ExpectCountingMatches(const Units& units, bool has_zero) {
    const char16_t* text = AtPageEnd(units);
    for (uint32_t limit = 0; limit <= units.size(); ++limit) {
        ASSERT_EQ(ustring_codec::count_utf16_units(text, limit),
                  scalar::count_utf16_units(text, limit))
            << "limit " << limit << " units " << Describe(units);
    }
    if (has_zero) {
        ASSERT_EQ(ustring_codec::count_utf16_units(text, UINT32_MAX),
                  scalar::count_utf16_units(text, UINT32_MAX))
            << "units " << Describe(units);
    }
}

// Text lengths that put the end at every place of the widest blocks, two
// blocks deep and beyond.
std::vector<size_t> TextLengths() { return CutLengths(130); }

// The positions where a pattern goes in a text of `length`: the first
// `head` (past the widest block) and the last ten.
std::vector<size_t> PatternPositions(size_t length, size_t head) {
    std::vector<size_t> positions;
    for (size_t position = 0; position < length; ++position) {
        if (position < head || position + 10 >= length) positions.push_back(position);
    }
    return positions;
}

constexpr char16_t kHigh = 0xD83D;
constexpr char16_t kLow = 0xDE00;

// Units of a plain text with a pattern set in at `position`, cut at `length`.
Units WithPatternAt(size_t length, size_t position, const Units& pattern, char16_t filler) {
    Units units(length, filler);
    for (size_t k = 0; k < pattern.size() && position + k < length; ++k) {
        units[position + k] = pattern[k];
    }
    return units;
}

TEST(Utf16Levels, DecodesPatternsAtEveryPositionAndLength) {
    // Each pattern is set into a plain text at every position of every
    // length: a lone high or low surrogate, a pair, runs of high surrogates
    // (every other one starts a pair), a high surrogate before a zero unit,
    // a zero unit, a pair after a lone low, and marks.
    const std::vector<Units> patterns = {
        {kHigh},
        {kLow},
        {kHigh, kLow},
        {kHigh, kHigh},
        {kHigh, kHigh, kHigh},
        {kHigh, kHigh, kHigh, kHigh, kHigh},
        {kHigh, 0},
        {0},
        {kLow, kHigh, kLow},
        {0xDBFF, 0xDFFF, 0xD800, 0xDC00},
        {0xFEFF, 0xFFFE},
    };
    for (char16_t filler : {char16_t(u'a'), char16_t(0x4E2D), char16_t(0xDC00)}) {
        for (const Units& pattern : patterns) {
            for (size_t length : TextLengths()) {
                for (size_t position : PatternPositions(length, 40)) {  // 32-unit blocks
                    ExpectDecodingMatches(WithPatternAt(length, position, pattern, filler));
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

TEST(Utf16Levels, DecodesPairedTextCutAtEveryLength) {
    // Text of pairs only, and pairs after one plain unit (so that every
    // block boundary falls inside a pair), cut at every length.
    for (size_t length : TextLengths()) {
        Units pairs, shifted{u'x'};
        for (size_t k = 0; k < length; ++k) {
            pairs.push_back(k % 2 == 0 ? kHigh : kLow);
            shifted.push_back(k % 2 == 0 ? kHigh : kLow);
        }
        ExpectDecodingMatches(pairs);
        ExpectDecodingMatches(Units(shifted.begin(), shifted.begin() + length));
    }
}

// Random units drawn from values that matter to the decoders, with their
// byte-swapped forms, so that either order meets every kind.
Units RandomUnits(std::mt19937& rng, size_t length) {
    static const char16_t kKinds[] = {u'a',   0x00E9, 0x4E2D, 0xFFFF, 0xFEFF, 0xFFFE, 0xD800,
                                      0xDBFF, 0xDC00, 0xDFFF, 0xD83D, 0xDE00, 0};
    Units units;
    for (size_t k = 0; k < length; ++k) {
        char16_t unit = kKinds[rng() % (sizeof kKinds / sizeof kKinds[0])];
        if (rng() % 4 == 0) unit = Swapped(unit);
        if (rng() % 8 == 0) unit = static_cast<char16_t>(rng());
        units.push_back(unit);
    }
    return units;
}

// Runs of pairs long enough for whole blocks of them at every level, each
// pair with other low bits, and partners that are not low surrogates (a
// high surrogate takes the next unit whatever it is), at every start.
TEST(Utf16Levels, DecodesLongRunsOfPairs) {
    std::mt19937 rng(24);
    for (int round = 0; round < 40; ++round) {
        Units units;
        for (int k = 0; k < 100; ++k) {
            units.push_back(static_cast<char16_t>(0xD800 + rng() % 0x400));
            const bool odd_partner = round % 4 == 3 && rng() % 16 == 0;
            units.push_back(
                static_cast<char16_t>(odd_partner ? rng() % 0x10000 : 0xDC00 + rng() % 0x400));
        }
        for (size_t start : {size_t(0), size_t(1), size_t(2), size_t(3)}) {
            ExpectDecodingMatches(
                Units(units.begin() + static_cast<std::ptrdiff_t>(start), units.end()));
            if (HasFatalFailure()) return;
        }
    }
}

// A pair set at every place after a block with a pair, so that at some
// place it takes the last lane of a block and its partner begins the next:
// that partner is never a code point of its own, whether the units after
// it are plain ones or pairs that line up with the new block once the
// partner is past. The second pattern's partner is a high surrogate.
TEST(Utf16Levels, DecodesBlocksThatBeginWithTheLastPairsPartner) {
    Units plain_after(64, u'a');
    Units pairs_after{kLow};
    for (int k = 0; k < 40; ++k) pairs_after.insert(pairs_after.end(), {kHigh, kLow});
    const std::vector<std::pair<Units, Units>> cases = {{{kHigh, kLow}, plain_after},
                                                        {{kHigh, kHigh}, pairs_after}};
    for (const auto& [pair, after] : cases) {
        for (size_t gap = 0; gap < 100; ++gap) {
            Units units{kHigh, kLow};
            units.insert(units.end(), gap, char16_t(0x4E2D));
            units.insert(units.end(), pair.begin(), pair.end());
            units.insert(units.end(), after.begin(), after.end());
            ExpectDecodingMatches(units);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(Utf16Levels, DecodesRandomUnits) {
    std::mt19937 rng(18);
    for (int round = 0; round < 3000; ++round) {
        ExpectDecodingMatches(RandomUnits(rng, rng() % 300));
        if (HasFatalFailure()) return;
    }
}

// The one-pass decoding to the text's zero unit: a zero unit at every
// position of blocks of mixed units (with a high surrogate before it half
// the time, which takes it as partner), or none, in both orders; and of
// blocks of units with no surrogate, which the levels widen blocks at a
// time.
TEST(Utf16Levels, DecodesToTheFirstZeroUnitAtEveryPosition) {
    std::minstd_rand rng(16);
    const char16_t kKinds[] = {0x41, 0xE9, 0x4E2D, 0xFFFF, 0x0100, 0xD83D, 0xDE00};
    Units mixed(100);
    for (char16_t& unit : mixed) unit = kKinds[rng() % 7];
    Units plain(200);
    for (char16_t& unit : plain) unit = kKinds[rng() % 5];
    for (const Units& text : {mixed, plain}) {
        for (size_t zero_at = 0; zero_at <= text.size(); ++zero_at) {
            for (bool high_before : {false, true}) {
                Units units = text;
                if (zero_at < units.size()) units[zero_at] = 0;
                if (high_before && zero_at > 0) units[zero_at - 1] = 0xD83D;
                for (bool big_endian : {false, true}) {
                    const Units input = InOrder(units, big_endian);
                    const char16_t* first = AtPageEnd(input);
                    const char16_t* last = first + input.size();
                    const auto expected = level_comparison::Utf16ToZero(
                        ustring_codec::kScalarKernels, first, last, big_endian);
                    const auto actual = level_comparison::Utf16ToZero(
                        ustring_codec::active_kernels(), first, last, big_endian);
                    ASSERT_EQ(expected.stop,
                              static_cast<std::ptrdiff_t>(std::min(zero_at, units.size())));
                    ASSERT_EQ(level_comparison::Difference(expected, actual), "")
                        << "zero at " << zero_at << " big_endian " << big_endian;
                }
            }
        }
    }
}

TEST(Utf16Levels, CountsToAZeroAtEveryPositionAndAlignment) {
    // Texts of every length up to a few blocks end at the page end, so they
    // start at every alignment; the zero unit first, in the middle or last
    // (right before the page end), counted with every limit and with none.
    for (size_t length = 1; length <= 200; ++length) {
        for (size_t zero_at : {size_t(0), length / 2, length - 1}) {
            Units text(length, u'a');
            text[zero_at] = 0;
            ExpectCountingMatches(text, true);
            if (HasFatalFailure()) return;
        }
        ExpectCountingMatches(Units(length, u'z'), false);
    }
}

TEST(Utf16Levels, CountsAtUnalignedStarts) {
    // The units at every offset inside one buffer, so that the aligned
    // blocks read without a count start at every place.
    Units buffer(300, 0x4E2D);
    buffer[250] = 0;
    for (size_t offset = 0; offset < 100; ++offset) {
        const char16_t* units = buffer.data() + offset;
        EXPECT_EQ(ustring_codec::count_utf16_units(units, UINT32_MAX), 250 - offset);
        for (uint32_t limit : {0u, 1u, 31u, 32u, 33u, 64u, 200u}) {
            EXPECT_EQ(ustring_codec::count_utf16_units(units, limit),
                      scalar::count_utf16_units(units, limit));
        }
    }
}

const uint32_t kCodePointKinds[] = {u'a',       0x7F,       0x80,       0x4E2D,   0xFEFF,
                                    0xFFFF,     0xD800,     0xDC00,     0xDFFF,   0x10000,
                                    0x1F600,    0x10FFFF,   0x110000,   0x1FFFFF, 0x12345678,
                                    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0};

TEST(Utf16Levels, EncodesEveryKindAtEveryPositionAndLength) {
    for (uint32_t special : kCodePointKinds) {
        for (uint32_t filler : {uint32_t(u'a'), uint32_t(0x1F600)}) {
            for (size_t length : TextLengths()) {
                for (size_t position : PatternPositions(length, 20)) {  // 16-point blocks
                    Points points(length, filler);
                    points[position] = special;
                    ExpectEncodingMatches(points);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

TEST(Utf16Levels, EncodesRandomCodePoints) {
    std::mt19937 rng(16);
    for (int round = 0; round < 3000; ++round) {
        Points points(rng() % 300);
        for (uint32_t& c : points) {
            c = rng() % 3 == 0 ? rng() : kCodePointKinds[rng() % (sizeof kCodePointKinds / 4)];
        }
        ExpectEncodingMatches(points);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
