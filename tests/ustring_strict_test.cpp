// The strict UTF-8 decoder: what it refuses, where it says the first error
// is, what it replaces, and that it gives the table-driven reference's
// code points at every instruction-set level (the test program runs each).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ustring_test_util.h"
#include "tests/support/utf_reference.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/ustring.h"

namespace {

using namespace std::string_view_literals;
using OnMalformed = ustring::OnMalformed;

constexpr uint32_t kFffd = 0xFFFD;

struct Row {
    const char* name;
    std::string_view bytes;
    std::size_t error_offset;        // the size when well-formed
    std::vector<uint32_t> replaced;  // what kReplace gives
};

const Row kRows[] = {
    {"empty", ""sv, 0, {}},
    {"ASCII", "params.dat"sv, 10, {'p', 'a', 'r', 'a', 'm', 's', '.', 'd', 'a', 't'}},
    {"a zero byte is text", "a\0b"sv, 3, {'a', 0, 'b'}},
    {"a mark is text", "\xEF\xBB\xBFx"sv, 4, {0xFEFF, 'x'}},
    {"every length at its edges",
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"sv,
     19,
     {0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF}},
    {"the last values before and after the surrogates",
     "\xED\x9F\xBF\xEE\x80\x80"sv,
     6,
     {0xD7FF, 0xE000}},
    // Overlong forms: the traversal bypass C0 AF for '/', and each length.
    {"overlong slash",
     "a\xC0\xAF..\xC0\xAF"
     "b"sv,
     1,
     {'a', kFffd, kFffd, '.', '.', kFffd, kFffd, 'b'}},
    {"overlong two bytes", "\xC1\xBF"sv, 0, {kFffd, kFffd}},
    {"overlong three bytes", "x\xE0\x9F\xBF"sv, 1, {'x', kFffd, kFffd, kFffd}},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF"sv, 0, {kFffd, kFffd, kFffd, kFffd}},
    // Surrogates, and values above U+10FFFF.
    {"high surrogate", "ab\xED\xA0\x80"sv, 2, {'a', 'b', kFffd, kFffd, kFffd}},
    {"low surrogate", "\xED\xBF\xBF"sv, 0, {kFffd, kFffd, kFffd}},
    {"U+110000", "\xF4\x90\x80\x80"sv, 0, {kFffd, kFffd, kFffd, kFffd}},
    {"lead F5", "\xF5\x80\x80\x80"sv, 0, {kFffd, kFffd, kFffd, kFffd}},
    {"lead FF", "\xFF"sv, 0, {kFffd}},
    // Stray and missing continuation bytes.
    {"a stray continuation", "ab\x80"sv, 2, {'a', 'b', kFffd}},
    {"cut by the end, two of three", "\xE2\x82"sv, 0, {kFffd}},
    {"cut by the end, three of four", "\xF0\x9F\x98"sv, 0, {kFffd}},
    {"cut by a zero byte", "\xE2\x82\0x"sv, 0, {kFffd, 0, 'x'}},
    {"cut by ASCII",
     "\xF0\x9F"
     "A"sv,
     0,
     {kFffd, 'A'}},
    {"cut then whole", "\xE2\x82\xE2\x82\xAC"sv, 0, {kFffd, 0x20AC}},
    {"an error late in a long text",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\x96\xE7\x95\x8C \xF0\x9F\x98\x80\xC0"sv,
     24,
     {0x41F, 0x440, 0x438, 0x432, 0x435, 0x442, ' ', 0x4E16, 0x754C, ' ', 0x1F600, kFffd}},
};

TEST(UstringStrict, TellsTheFirstErrorAndReplacesMaximalSubparts) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const bool well_formed = row.error_offset == row.bytes.size();

        ustring refused("kept");
        const ustring::Utf8Check check = refused.assign_utf8_strict(row.bytes);
        EXPECT_EQ(check.well_formed, well_formed);
        EXPECT_EQ(check.error_offset, row.error_offset);
        EXPECT_EQ(CodePoints(refused), well_formed ? row.replaced : CodePoints(ustring("kept")));

        ustring replaced("kept");
        const ustring::Utf8Check again =
            replaced.assign_utf8_strict(row.bytes, OnMalformed::kReplace);
        EXPECT_EQ(again.well_formed, well_formed);
        EXPECT_EQ(again.error_offset, row.error_offset);
        EXPECT_EQ(CodePoints(replaced), row.replaced);
        for (std::size_t i = replaced.length(); i < replaced.capacity(); ++i)
            ASSERT_EQ(replaced.data()[i], 0u) << "slot " << i;

        const utf_reference::StrictUtf8Result reference = utf_reference::DecodeUtf8Strict(
            reinterpret_cast<const unsigned char*>(row.bytes.data()), row.bytes.size());
        EXPECT_EQ(reference.points, row.replaced) << "the reference agrees with the row";
        EXPECT_EQ(reference.first_error, row.error_offset);
    }
}

// Texts of every class, whole and with a hostile byte put at every
// position, decoded at this level and compared with the reference.
TEST(UstringStrict, MatchesTheReferenceOnMixedAndDamagedText) {
    const std::string pieces[] = {"a",
                                  "path/",
                                  "\xC3\xA9",
                                  "\xD0\x96",
                                  "\xE4\xB8\xAD",
                                  "\xF0\x9F\x98\x80",
                                  "\xEF\xBF\xBF",
                                  "\xF4\x8F\xBF\xBF"};
    const unsigned char hostile[] = {0x80, 0xBF, 0xC0, 0xC2, 0xE0, 0xED,
                                     0xF0, 0xF4, 0xF5, 0xFF, 0x00};
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        const std::size_t length = 1 + random() % 300;
        while (text.size() < length) text += pieces[random() % std::size(pieces)];
        for (std::size_t at = 0; at <= text.size(); at += 1 + random() % 7) {
            for (unsigned char bad : hostile) {
                std::string damaged = text;
                if (at < damaged.size()) damaged[at] = char(bad);
                const utf_reference::StrictUtf8Result reference = utf_reference::DecodeUtf8Strict(
                    reinterpret_cast<const unsigned char*>(damaged.data()), damaged.size());
                ustring decoded;
                const ustring::Utf8Check check =
                    decoded.assign_utf8_strict(damaged, OnMalformed::kReplace);
                ASSERT_EQ(CodePoints(decoded), reference.points)
                    << "round " << round << " at " << at;
                ASSERT_EQ(check.error_offset, reference.first_error);
                ASSERT_EQ(check.well_formed, reference.first_error == damaged.size());
            }
        }
    }
}

// The decoder reads only its view: the bytes after it would change the
// answer.
TEST(UstringStrict, ReadsOnlyTheView) {
    const std::string text = "ab\xE2\x82\xAC";
    ustring decoded;
    const ustring::Utf8Check check =
        decoded.assign_utf8_strict(std::string_view(text).substr(0, 4));
    EXPECT_FALSE(check.well_formed);
    EXPECT_EQ(check.error_offset, 2u);
    EXPECT_TRUE(decoded.assign_utf8_strict(text).well_formed);
    EXPECT_EQ(CodePoints(decoded), (std::vector<uint32_t>{'a', 'b', 0x20AC}));
    // An empty view may hold no pointer at all.
    EXPECT_TRUE(decoded.assign_utf8_strict(std::string_view()).well_formed);
    EXPECT_TRUE(decoded.empty());
    EXPECT_TRUE(ustring(std::string_view()).empty());
    EXPECT_TRUE(ustring(std::u16string_view()).empty());
}

// The check of this level and the scalar one on the same text: the same
// first error and, for well-formed text, the same word on zero bytes.
::testing::AssertionResult CheckedAsByScalar(std::string_view text) {
    const auto* first = reinterpret_cast<const unsigned char*>(text.data());
    const auto* last = first + text.size();
    bool zero = false;
    bool reference_zero = false;
    const std::size_t error =
        ustring_codec::active_kernels().first_malformed_utf8(first, last, &zero);
    const std::size_t reference =
        ustring_codec::scalar::first_malformed_utf8(first, last, &reference_zero);
    if (error != reference) {
        return ::testing::AssertionFailure() << "first error at " << error << ", not " << reference;
    }
    if (error == text.size() && zero != reference_zero) {
        return ::testing::AssertionFailure() << "a zero byte " << (zero ? "found" : "missed");
    }
    return ::testing::AssertionSuccess();
}

// The check of this level against the scalar one, over the block edges:
// texts of four and more whole 64-byte blocks of ASCII or of runs of one
// sequence length (the values at the edges of each length's range among them), at
// every offset, each with a hostile byte at every position of a block, and
// cut at every length. The hostile bytes put overlong forms, surrogates and
// values past U+10FFFF inside runs that are otherwise well-formed.
TEST(UstringStrict, EveryLevelFindsTheScalarFirstError) {
    const unsigned char hostile[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                     0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xF8, 0x00, 'a'};
    for (const std::string piece : {"a", "\xC2\x80", "\xDF\xBF", "\xE4\xB8\xAD", "\xE0\xA0\x80",
                                    "\xED\x9F\xBF", "\xEF\xBF\xBF", "\xF0\x9F\x98\x80",
                                    "\xF0\x90\x80\x80", "\xF3\xBF\xBF\xBF", "\xF4\x8F\xBF\xBF"}) {
        for (std::size_t offset = 0; offset < 4; ++offset) {
            std::string text(offset, 'x');
            while (text.size() < 4 * 64 + 7) text += piece;
            ASSERT_TRUE(CheckedAsByScalar(text));
            for (std::size_t at = 100; at < 100 + 64 + 3; ++at) {
                for (unsigned char bad : hostile) {
                    std::string damaged = text;
                    damaged[at] = char(bad);
                    ASSERT_TRUE(CheckedAsByScalar(damaged))
                        << "offset " << offset << ", byte " << int(bad) << " at " << at;
                }
            }
            for (std::size_t cut = 0; cut <= text.size(); ++cut) {
                ASSERT_TRUE(CheckedAsByScalar(std::string_view(text).substr(0, cut)))
                    << "cut " << cut;
            }
        }
    }
}

// ASCII blocks right after a block that is not ASCII, which the vector
// checks may classify whole rather than test as ASCII, and ASCII blocks
// after a long stretch of them: a hostile byte at every position of the
// three blocks after the first non-ASCII one, behind no ASCII, a block of
// it and five, at every level.
TEST(UstringStrict, EveryLevelFindsTheScalarFirstErrorAmongAsciiBlocks) {
    const unsigned char hostile[] = {0x80, 0xBF, 0xC1, 0xC2, 0xE0, 0xED, 0xF0, 0xF4, 0xF8, 0x00};
    std::string accented;
    while (accented.size() < 64) accented += "d\xC3\xA9j\xC3\xA0 ";
    const std::string ascii_block(64, 'a');
    for (int ascii_before : {0, 1, 5}) {
        std::string text;
        for (int i = 0; i < ascii_before; ++i) text += ascii_block;
        const std::size_t start = text.size() + accented.size();
        text += accented;
        for (int i = 0; i < 3; ++i) text += ascii_block;
        text += accented + ascii_block;
        ASSERT_TRUE(CheckedAsByScalar(text));
        for (std::size_t at = start - 3; at < start + 3 * 64; ++at) {
            for (unsigned char bad : hostile) {
                std::string damaged = text;
                damaged[at] = char(bad);
                ASSERT_TRUE(CheckedAsByScalar(damaged))
                    << ascii_before << " ASCII blocks, byte " << int(bad) << " at " << at;
            }
        }
    }
}

// A run that goes on to the input's end has its last bytes tested as the
// end of the input's last block: texts of runs of one sequence length, of
// every length of whole sequences from a block to three, each with a
// hostile byte at every position of its last block and the three bytes
// before it.
TEST(UstringStrict, EveryLevelFindsTheScalarFirstErrorWhereARunEndsTheText) {
    const unsigned char hostile[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC1, 0xC2,
                                     0xE0, 0xED, 0xF0, 0xF4, 0xF8, 0x00, 'a'};
    for (const std::string piece :
         {"\xC2\x80", "\xDF\xBF", "\xE4\xB8\xAD", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEF\xBF\xBF",
          "\xF0\x9F\x98\x80", "\xF0\x90\x80\x80", "\xF3\xBF\xBF\xBF", "\xF4\x8F\xBF\xBF"}) {
        std::string text;
        while (text.size() + piece.size() <= 3 * 64) {
            text += piece;
            if (text.size() < 16) continue;
            ASSERT_TRUE(CheckedAsByScalar(text));
            for (std::size_t at = text.size() < 67 ? 0 : text.size() - 67; at < text.size(); ++at) {
                for (unsigned char bad : hostile) {
                    std::string damaged = text;
                    damaged[at] = char(bad);
                    ASSERT_TRUE(CheckedAsByScalar(damaged))
                        << "length " << text.size() << ", byte " << int(bad) << " at " << at;
                }
            }
        }
    }
}

// A zero byte is well-formed text, which the check reports so that the
// decoder need not look for it: one put between the sequences of text of
// each kind, at every place, the text cut at every length after it. The
// texts take whole blocks, last bytes and the last block that overlaps the
// whole ones, at every level.
TEST(UstringStrict, EveryLevelTellsTheScalarWhetherTextHoldsAZeroByte) {
    for (const std::string piece : {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                    "ab\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"}) {
        std::string text;
        while (text.size() < 2 * 64 + 8) text += piece;
        for (std::size_t at = 0; at <= text.size(); at += piece.size()) {
            const std::string with_zero = text.substr(0, at) + '\0' + text.substr(at);
            for (std::size_t cut = at; cut <= with_zero.size(); ++cut) {
                ASSERT_TRUE(CheckedAsByScalar(std::string_view(with_zero).substr(0, cut)))
                    << "zero at " << at << ", cut " << cut;
            }
        }
    }
}

}  // namespace
