// The UTF-8 and UTF-16 decoders on inputs long enough for their block steps
// (runs of plain ASCII, blocks of units without a high surrogate) and for
// the careful tail after them, compared with the plain reference decoders,
// including the zeroed slots after the text in a reused buffer; and the
// UTF-8 encoder against the decoder.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/ustring_test_util.h"
#include "tests/support/utf_reference.h"
#include "ustring/ustring.h"
#include "ustring/internal/codec/codec.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Every slot of the buffer: the copy constructor copies spare slots too,
// and a resize to the capacity without zero fill leaves them in view.
std::vector<uint32_t> AllSlots(const ustring& s) {
    ustring view(s);
    view.resize(view.capacity(), false);
    return CodePoints(view);
}

// Decodes `bytes` (exactly those, from a heap copy, so a read past them is
// caught under the sanitizers) into `s` and compares text and spare slots.
void ExpectUtf8LikeReference(ustring& s, const Bytes& bytes, uint32_t count) {
    const Bytes input(bytes);
    s.assign_utf8(reinterpret_cast<const char*>(input.data()), count);
    const std::vector<uint32_t> expected = utf_reference::DecodeUtf8(input.data(), count);
    ASSERT_EQ(CodePoints(s), expected);
    const std::vector<uint32_t> slots = AllSlots(s);
    for (size_t i = expected.size(); i < slots.size(); ++i) {
        ASSERT_EQ(slots[i], 0u) << "spare slot " << i << " of " << slots.size();
    }
}

Bytes Ascii(size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>('a' + i % 26));
    return b;
}

// Inserts `sequence` into 48 ASCII bytes at every offset, so that it lands
// at every place of a 16-byte block and across block ends.
TEST(UstringUtf8Blocks, SequencesAtEveryOffsetMatchTheReference) {
    const std::vector<std::pair<const char*, Bytes>> sequences = {
        {"zero byte", {0x00}},
        {"two-byte", {0xC3, 0xA9}},
        {"two two-byte", {0xC3, 0xA9, 0xC3, 0xBC}},
        {"overlong zero", {0xC0, 0x80}},
        {"stray continuation", {0x80}},
        {"lead then lead", {0xC3, 0xC3, 0xA9}},
        {"lead then ASCII", {0xC3, 0x28}},
        {"lead then zero", {0xC3, 0x00}},
        {"three-byte", {0xE2, 0x82, 0xAC}},
        {"four-byte", {0xF0, 0x9F, 0x98, 0x80}},
        {"four-byte lead with ASCII after", {0xF0, 0x41, 0x42, 0x43}},
        {"invalid leads", {0xF8, 0xFF}},
        {"mark", {0xEF, 0xBB, 0xBF}},
    };
    ustring s("");
    for (const auto& [name, sequence] : sequences) {
        for (size_t offset = 0; offset <= 48; ++offset) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(offset));
            Bytes bytes = Ascii(48);
            bytes.insert(bytes.begin() + offset, sequence.begin(), sequence.end());
            ExpectUtf8LikeReference(s, bytes, static_cast<uint32_t>(bytes.size()));
        }
    }
}

// Every byte count over texts of each kind: the count cuts sequences at
// every place, and moves the point where the zero-padded tail takes over.
TEST(UstringUtf8Blocks, EveryByteCountMatchesTheReference) {
    std::vector<std::pair<const char*, Bytes>> texts = {{"ascii", Ascii(70)}};
    Bytes latin, cjk, emoji, mixed;
    for (int i = 0; i < 30; ++i) {
        latin.insert(latin.end(), {0x61, 0xC3, static_cast<unsigned char>(0x80 + i)});
        cjk.insert(cjk.end(), {0xE4, 0xB8, static_cast<unsigned char>(0x80 + i)});
        emoji.insert(emoji.end(), {0xF0, 0x9F, 0x98, static_cast<unsigned char>(0x80 + i), 0x20});
        mixed.insert(mixed.end(), {0x41, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x80, 0xF0, 0x9F});
    }
    Bytes cyrillic, emoji_run;
    for (int i = 0; i < 30; ++i) {
        cyrillic.insert(cyrillic.end(), {0xD0, static_cast<unsigned char>(0x90 + i)});
        emoji_run.insert(emoji_run.end(), {0xF0, 0x9F, 0x98, static_cast<unsigned char>(0x80 + i)});
    }
    texts.insert(texts.end(), {{"latin", latin},
                               {"cjk", cjk},
                               {"emoji", emoji},
                               {"mixed", mixed},
                               {"cyrillic", cyrillic},
                               {"emoji run", emoji_run}});
    ustring s("");
    for (const auto& [name, bytes] : texts) {
        for (uint32_t count = 1; count <= bytes.size(); ++count) {
            SCOPED_TRACE(std::string(name) + " count " + std::to_string(count));
            ExpectUtf8LikeReference(s, Bytes(bytes.begin(), bytes.begin() + count), count);
        }
    }
}

// Runs of sequences of one length, decoded several at once, with one byte
// replaced at every place by a byte that breaks the run in another way.
TEST(UstringUtf8Blocks, RunsBrokenAtEveryByteMatchTheReference) {
    const std::vector<std::pair<const char*, Bytes>> units = {
        {"two-byte", {0xD0, 0x96}},
        {"three-byte", {0xE4, 0xB8, 0xAD}},
        {"four-byte", {0xF0, 0x9F, 0x98, 0x80}},
    };
    const Bytes breakers = {0x41, 0x00, 0x80, 0xBF, 0xC3, 0xE4, 0xF0, 0xF7, 0xF8, 0xFF};
    ustring s("");
    for (const auto& [name, unit] : units) {
        Bytes run;
        while (run.size() < 48) run.insert(run.end(), unit.begin(), unit.end());
        for (size_t at = 0; at < run.size(); ++at) {
            for (unsigned char breaker : breakers) {
                SCOPED_TRACE(std::string(name) + " broken at " + std::to_string(at) + " by " +
                             std::to_string(breaker));
                Bytes bytes = run;
                bytes[at] = breaker;
                ExpectUtf8LikeReference(s, bytes, static_cast<uint32_t>(bytes.size()));
            }
        }
    }
}

// Pseudo-random texts from a byte alphabet weighted towards the values that
// steer the decoder, decoded into one string whose buffer is reused, so
// that every decoding must clear what a longer one left behind.
TEST(UstringUtf8Blocks, GeneratedTextsMatchTheReference) {
    static const unsigned char kAlphabet[] = {'a',  '/',  0x00, 0x7F, 0x80, 0xA9, 0xBF, 0xC0,
                                              0xC3, 0xDF, 0xE0, 0xE4, 0xEF, 0xF0, 0xF4, 0xF8};
    std::minstd_rand rng(12345);
    auto next = [&rng](uint32_t bound) { return static_cast<uint32_t>(rng() % bound); };
    ustring s("");
    for (int round = 0; round < 3000; ++round) {
        const uint32_t length = next(300);
        const uint32_t plain_share = next(100);  // share of plain ASCII letters
        Bytes bytes;
        for (uint32_t i = 0; i < length; ++i) {
            bytes.push_back(next(100) < plain_share ? static_cast<unsigned char>('a' + next(26))
                                                    : kAlphabet[next(16)]);
        }
        bytes.push_back(0);
        SCOPED_TRACE("round " + std::to_string(round));
        const uint32_t count = next(4) == 0 ? 0 : static_cast<uint32_t>(bytes.size());
        ExpectUtf8LikeReference(s, bytes, count);
    }
}

// A pair, a lone surrogate or a zero unit at every place of 40 plain units,
// so that it lands in every lane of a block and right after a run of them,
// in both byte orders and with the count ending at every unit.
TEST(UstringUtf16Blocks, SurrogatesAtEveryOffsetMatchTheReference) {
    const std::vector<std::pair<const char*, std::vector<char16_t>>> inserts = {
        {"pair", {0xD83D, 0xDE00}},
        {"lone high", {0xDBFF}},
        {"lone low", {0xDC00}},
        {"zero", {0x0000}},
        {"swapped pair", {0x3DD8, 0x00DE}},
    };
    ustring s("");
    for (const auto& [name, insert] : inserts) {
        for (size_t offset = 0; offset <= 40; ++offset) {
            std::vector<char16_t> units;
            for (size_t i = 0; i < 40; ++i) units.push_back(static_cast<char16_t>(0x61 + i % 26));
            units.insert(units.begin() + static_cast<std::ptrdiff_t>(offset), insert.begin(),
                         insert.end());
            for (int32_t encoding : {ustring::UTF16_LE, ustring::UTF16_BE}) {
                for (uint32_t count = 2; count <= units.size() * 2; count += 2) {
                    SCOPED_TRACE(std::string(name) + " at " + std::to_string(offset) + ", " +
                                 std::to_string(count) + " bytes, encoding " +
                                 std::to_string(encoding));
                    const std::vector<char16_t> input(units.begin(), units.begin() + count / 2);
                    s.assign_utf16(input.data(), count, encoding);
                    ASSERT_EQ(CodePoints(s),
                              utf_reference::DecodeUtf16(input.data(), count, encoding));
                }
            }
        }
    }
}

TEST(UstringUtf16Blocks, GeneratedUnitsMatchTheReference) {
    static const char16_t kAlphabet[] = {0x0041, 0x0000, 0x00E9, 0x4E2D, 0xD83D, 0xDE00,
                                         0xDBFF, 0xDC00, 0xFEFF, 0xFFFE, 0x4100, 0x3DD8};
    std::minstd_rand rng(777);
    auto next = [&rng](uint32_t bound) { return static_cast<uint32_t>(rng() % bound); };
    ustring s("");
    for (int round = 0; round < 3000; ++round) {
        std::vector<char16_t> units;
        const uint32_t length = next(200);
        for (uint32_t i = 0; i < length; ++i) units.push_back(kAlphabet[next(12)]);
        units.push_back(0);
        const uint32_t byte_count =
            next(3) == 0 ? 0 : next(static_cast<uint32_t>(units.size()) * 2 + 1);
        // 0, or one of 15 (no byte order), 16, 17 and 18.
        const int32_t encoding = next(4) == 0 ? 0 : 15 + static_cast<int32_t>(next(4));
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<char16_t> input(units);
        const uint32_t length_returned = s.assign_utf16(input.data(), byte_count, encoding);
        const std::vector<uint32_t> expected =
            utf_reference::DecodeUtf16(input.data(), byte_count, encoding);
        ASSERT_EQ(CodePoints(s), expected);
        ASSERT_EQ(length_returned, expected.size());
        const std::vector<uint32_t> slots = AllSlots(s);
        for (size_t i = expected.size(); i < slots.size(); ++i) ASSERT_EQ(slots[i], 0u) << i;
    }
}

std::vector<unsigned char> EncodedUtf8(uint32_t c) {
    char bytes[ustring_codec::kMaxUtf8Bytes];
    char* end = ustring_codec::encode_utf8(c, bytes);
    return std::vector<unsigned char>(static_cast<char*>(bytes), end);
}

// A long text leaves code points in slots that a short one after it does
// not reach; whatever came between, every slot after the short text must
// read zero again, at every level (each kernel writes its own slots past
// the end).
TEST(UstringSpareSlots, ReadZeroAfterALongTextGivesWayToAShortOne) {
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += "abc\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80 ";
    const ustring other("xyz");
    const std::vector<std::pair<const char*, std::function<void(ustring&)>>> between = {
        {"nothing", [](ustring&) {}},
        {"truncate", [](ustring& s) { s.truncate(10); }},
        {"assign", [&](ustring& s) { s.assign(other); }},
        {"resize", [](ustring& s) { s.resize(s.length() / 2, false); }},
        {"push_back", [](ustring& s) { s.push_back(0x41); }},
        {"append", [&](ustring& s) { s.append(other); }},
    };
    const std::vector<std::pair<const char*, std::function<void(ustring&)>>> short_decodings = {
        {"assign_utf8", [](ustring& s) { s.assign_utf8("\xC3\xA9t\xC3\xA9", 0); }},
        {"assign_utf16", [](ustring& s) { s.assign_utf16(u"\u00E9t\u00E9", 0, ustring::UTF16); }},
        {"assign_utf8_strict", [](ustring& s) { s.assign_utf8_strict("\xC3\xA9t\xC3\xA9"); }},
    };
    for (const auto& [step, change] : between) {
        for (const auto& [decoder, decode] : short_decodings) {
            SCOPED_TRACE(std::string(step) + ", then " + decoder);
            ustring s("");
            s.assign_utf8(long_text.c_str(), 0);
            change(s);
            decode(s);
            ASSERT_EQ(s.length(), 3u);
            const std::vector<uint32_t> slots = AllSlots(s);
            EXPECT_EQ(std::vector<uint32_t>(slots.begin(), slots.begin() + 3),
                      (std::vector<uint32_t>{0xE9, 't', 0xE9}));
            for (size_t i = 3; i < slots.size(); ++i) {
                ASSERT_EQ(slots[i], 0u) << "spare slot " << i << " of " << slots.size();
            }
        }
    }
}

TEST(UstringUtf8Encoder, WritesTheShortestSequenceOrAQuestionMark) {
    const std::vector<std::pair<uint32_t, std::vector<unsigned char>>> cases = {
        {0x00, {0x00}},
        {0x41, {0x41}},
        {0x7F, {0x7F}},
        {0x80, {0xC2, 0x80}},
        {0xE9, {0xC3, 0xA9}},
        {0x7FF, {0xDF, 0xBF}},
        {0x800, {0xE0, 0xA0, 0x80}},
        {0x20AC, {0xE2, 0x82, 0xAC}},
        {0xD83D, {0xED, 0xA0, 0xBD}},  // a surrogate value keeps its own three bytes
        {0xFFFF, {0xEF, 0xBF, 0xBF}},
        {0x10000, {0xF0, 0x90, 0x80, 0x80}},
        {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x1FFFFF, {0xF7, 0xBF, 0xBF, 0xBF}},
        {0x200000, {'?'}},
        {0xFFFFFFFF, {'?'}},
    };
    for (const auto& [code_point, bytes] : cases) {
        EXPECT_EQ(EncodedUtf8(code_point), bytes) << std::hex << code_point;
        char through_ustring[4];
        EXPECT_EQ(ustring::encode_utf8(code_point, through_ustring), bytes.size());
    }
}

// Every value the decoder can give comes back from its encoding (U+0000
// would end the text, so it stands alone in the table above).
TEST(UstringUtf8Encoder, EveryDecodableValueRoundTrips) {
    uint32_t mismatches = 0;
    for (uint32_t c = 1; c <= 0x1FFFFF; ++c) {
        const std::vector<unsigned char> bytes = EncodedUtf8(c);
        // A decoder may write whole blocks into 16 slots past one per byte.
        uint32_t decoded[ustring_codec::kMaxUtf8Bytes + 16] = {};
        const uint32_t* end =
            ustring_codec::decode_utf8(bytes.data(), bytes.data() + bytes.size(), decoded);
        if (end - decoded != 1 || decoded[0] != c) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
