// Storage, capacity, cache and encoding conversion of ustring.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/ustring_test_util.h"
#include "ustring/ustring.h"

namespace {

using Points = std::vector<uint32_t>;

struct Utf8Case {
    const char* name;
    std::vector<uint8_t> bytes;  // exactly the input; no terminator unless listed
    uint32_t byte_count;         // 0: up to the first zero byte
    Points expected;
};

// Decodes from a heap copy of exactly the listed bytes, so that a read
// past them is caught by the sanitizers.
ustring DecodeUtf8(const Utf8Case& c) {
    std::vector<char> input(c.bytes.begin(), c.bytes.end());
    // Every case starts from an empty string of capacity 32, which is the capacity checked after
    // decoding.
    ustring s("");
    s.assign_utf8(input.data(), c.byte_count);
    return s;
}

// A leading mark is dropped, while a mark later in the text is kept as U+FEFF. Stray or cut-off
// sequences become a single '?'. A lead byte takes its next bytes' low six bits without checking
// them: C3 28 gives (0x03 << 6) | 0x28 = 0xE8. A zero after a lead byte is likewise taken in when
// a count is given (C3 00 gives 0xC0), but with a count of 0 it ends the text first (C3 00 gives
// '?').
TEST(UstringUtf8, DecodesByTheLeadByteRules) {
    const std::vector<Utf8Case> cases = {
        {"empty", {0}, 0, {}},
        {"mark alone", {0xEF, 0xBB, 0xBF, 0}, 0, {}},
        {"mark then A", {0xEF, 0xBB, 0xBF, 0x41, 0}, 0, {0x41}},
        {"mark later", {0x41, 0xEF, 0xBB, 0xBF, 0}, 0, {0x41, 0xFEFF}},
        {"euro", {0xE2, 0x82, 0xAC, 0}, 0, {0x20AC}},
        {"emoji", {0xF0, 0x9F, 0x98, 0x80, 0}, 0, {0x1F600}},
        {"max", {0xF4, 0x8F, 0xBF, 0xBF, 0}, 0, {0x10FFFF}},
        {"above max kept", {0xF7, 0xBF, 0xBF, 0xBF, 0}, 0, {0x1FFFFF}},
        {"stray continuation", {0x80, 0x41, 0}, 0, {0x3F, 0x41}},
        {"lone FF", {0xFF, 0}, 0, {0x3F}},
        {"non-continuation swallowed", {0xC3, 0x28, 0}, 0, {0xE8}},
        {"overlong zero kept", {0xC0, 0x80, 0x41}, 3, {0x0, 0x41}},
        {"zero ends with count", {0x61, 0x62, 0x00, 0x63}, 4, {0x61, 0x62}},
        {"zero inside sequence swallowed", {0xC3, 0x00, 0x41}, 3, {0xC0, 0x41}},
        {"cut by terminator", {0xC3, 0}, 0, {0x3F}},
        {"cut after A", {0x41, 0xE2, 0x82, 0}, 0, {0x41, 0x3F}},
        {"cut by count", {0xC3, 0xA9}, 1, {0x3F}},
        {"cut four-byte at the end", {0x61, 0xF0, 0x9F, 0x98}, 4, {0x61, 0x3F}},
        {"ascii blocks then zero",
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0, 'j'},
         11,
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}},
        {"zero inside a block", {'a', 'b', 'c', 0, 'e', 'f', 'g', 'h', 'i'}, 9, {'a', 'b', 'c'}},
        {"ascii run then two-byte",
         {'p', 'a', 't', 'h', '/', 't', 'o', '/', 0xC3, 0xA9, '!'},
         11,
         {'p', 'a', 't', 'h', '/', 't', 'o', '/', 0xE9, '!'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ustring s = DecodeUtf8(c);
        EXPECT_EQ(CodePoints(s), c.expected);
        // No case decodes more than 16 code points, so 16 spare slots always remain within the
        // starting 32.
        EXPECT_EQ(s.capacity(), 32u) << "every input fits the empty string's buffer";
    }
}

// A null pointer is read as an empty text.
TEST(UstringUtf8, ConstructorFromEmptyOrNullGivesEmptyCapacity32) {
    for (const char* text : {"", static_cast<const char*>(nullptr)}) {
        const ustring s(text);
        EXPECT_EQ(s.length(), 0u);
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(s.capacity(), 32u);
    }
}

struct Utf16Case {
    const char* name;
    std::vector<char16_t> units;  // exactly the input
    uint32_t byte_count;
    int32_t encoding;
    Points expected;
};

// A mark is dropped and, when the encoding is 0 or host order, it sets the byte order; UTF16_LE
// and UTF16_BE override it. A high surrogate takes the next unit's low 10 bits without checking
// it: D83D then 0x41 gives 0x1F400 + 0x41 = 0x1F441. An odd byte count is rounded down to whole
// units.
TEST(UstringUtf16, DecodesMarksSurrogatesAndCounts) {
    const std::vector<Utf16Case> cases = {
        {"little mark", {0xFEFF, 0x41, 0}, 0, 0, {0x41}},
        {"big mark", {0xFFFE, 0x4100, 0}, 0, 0, {0x41}},
        {"big mark overridden", {0xFFFE, 0x4100, 0}, 0, ustring::UTF16_LE, {0x4100}},
        {"little mark overridden", {0xFEFF, 0x0041, 0}, 0, ustring::UTF16_BE, {0x4100}},
        {"host encoding keeps mark's order", {0xFFFE, 0x4100, 0}, 0, ustring::UTF16, {0x41}},
        {"pair", {0xD83D, 0xDE00, 0}, 0, 0, {0x1F600}},
        {"big-endian pair", {0x3DD8, 0x00DE, 0}, 0, ustring::UTF16_BE, {0x1F600}},
        {"lone low", {0xDE00, 0x41, 0}, 0, 0, {0xDE00, 0x41}},
        {"first high", {0xD800, 0xDC00, 0}, 0, 0, {0x10000}},
        {"last high", {0xDBFF, 0xDFFF, 0}, 0, 0, {0x10FFFF}},
        {"D7FF is no high", {0xD7FF, 0xDC00, 0}, 0, 0, {0xD7FF, 0xDC00}},
        {"DC00 is no high", {0xDC00, 0xDC00, 0}, 0, 0, {0xDC00, 0xDC00}},
        {"high swallows next", {0xD83D, 0x41, 0}, 0, 0, {0x1F441}},
        {"high before terminator", {0xD83D, 0}, 0, 0, {0x1F400}},
        {"byte count 3 reads one unit", {0x41, 0x42}, 3, 0, {0x41}},
        {"byte count 1 reads none", {0x41}, 1, 0, {}},
        {"count stops at zero", {0x41, 0, 0x42}, 6, 0, {0x41}},
        {"partner past counted units", {0x41, 0xD83D}, 4, 0, {0x41, 0xD83D}},
        {"zero partner inside counted units", {0xD83D, 0, 0x41}, 6, 0, {0x1F400}},
        {"mark only", {0xFEFF, 0}, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char16_t> input = c.units;
        ustring s("");
        // assign_utf16 returns the number of decoded code points.
        const uint32_t returned = s.assign_utf16(input.data(), c.byte_count, c.encoding);
        EXPECT_EQ(CodePoints(s), c.expected);
        EXPECT_EQ(returned, s.length());
    }
}

// The capacity is 3 + 32 = 35, counted from the three input units before the mark is dropped.
TEST(UstringUtf16, ConstructorReadsMarkAndSizesByUnits) {
    const ustring swapped(u"\xFFFE\x4100\x4200");
    EXPECT_EQ(CodePoints(swapped), (Points{0x41, 0x42}));
    EXPECT_EQ(swapped.capacity(), 35u);

    const ustring marked(u"\xFEFFx");
    EXPECT_EQ(CodePoints(marked), (Points{'x'}));
}

// if constexpr discards the comparison unless Wide is 16 bits wide, so ustring is only built from
// that pointer type where wchar_t is a UTF-16 unit.
template <typename Wide>
void ExpectWideTextMatches(const Wide* wide, const char16_t* expected) {
    if constexpr (sizeof(Wide) == sizeof(char16_t)) {
        EXPECT_EQ(ustring(wide), ustring(expected));
    }
}

TEST(UstringUtf16, AcceptsPlatformWideTextWhereItIsUtf16) {
    if (sizeof(wchar_t) != sizeof(char16_t)) GTEST_SKIP() << "wchar_t is not a UTF-16 unit here";
    ExpectWideTextMatches(L"C:\\Users\\\u00e9\U0001F600", u"C:\\Users\\\u00e9\U0001F600");
}

// Copies the units exactly as they lie in memory, so the expected bytes spell out the byte order
// directly.
std::vector<uint8_t> Bytes(const char16_t* units, uint32_t byte_count) {
    const auto* p = reinterpret_cast<const uint8_t*>(units);
    return std::vector<uint8_t>(p, p + byte_count);
}

// The byte count covers the mark and the units but not the terminator: mark, 'A' and a surrogate
// pair make 4 units, or 8 bytes. A zero unit is still written after them, as big[4] shows.
TEST(UstringToUtf16, EncodesOrderMarkAndSurrogates) {
    const ustring s = FromCodePoints({0x41, 0x1F600});
    uint32_t count = 99;

    char16_t* big = s.to_utf16(&count, ustring::UTF16_BE, true);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(Bytes(big, count),
              (std::vector<uint8_t>{0xFE, 0xFF, 0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}));
    EXPECT_EQ(big[4], 0);
    delete[] big;

    char16_t* host = s.to_utf16(&count, ustring::UTF16, false);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(std::vector<char16_t>(host, host + 4),
              (std::vector<char16_t>{0x41, 0xD83D, 0xDE00, 0}));
    delete[] host;

    char16_t* other = s.to_utf16(&count, 0, false);  // any other code is big-endian
    EXPECT_EQ(other[0], 0x4100);
    delete[] other;
}

// Callers may store or pass the encoding codes as numbers (a file format,
// the constructor's 0), so their values are fixed: 16 host order, 17
// little-endian, 18 big-endian.
TEST(UstringToUtf16, EncodingCodesKeepTheirValues) {
    static_assert(std::is_same_v<decltype(ustring::UTF16), const int32_t>);
    EXPECT_EQ(ustring::UTF16, 16);
    EXPECT_EQ(ustring::UTF16_LE, 17);
    EXPECT_EQ(ustring::UTF16_BE, 18);
    const char16_t swapped_a[] = {0x4100, 0};
    ustring s("");
    s.assign_utf16(swapped_a, 0, 18);
    EXPECT_EQ(s, ustring("A"));
    s.assign_utf16(swapped_a, 0, 17);
    EXPECT_EQ(CodePoints(s), Points{0x4100});
}

// Values outside the valid range still become units. Below 0x10000 a value is one unit, as 0xD800
// is. Above it, the high unit is 0xD7C0 + (v >> 10) cut to 16 bits and the low unit is 0xDC00 + (v
// & 0x3FF): 0x110000 gives DC00 DC00, and 0xFFFFFFFF gives D7BF DFFF. Five units make 10 bytes.
TEST(UstringToUtf16, CarriesInvalidValuesByTheFormula) {
    const ustring s = FromCodePoints({0xD800, 0x110000, 0xFFFFFFFF});
    uint32_t count = 0;
    char16_t* units = s.to_utf16(&count, ustring::UTF16_LE, false);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(std::vector<char16_t>(units, units + 6),
              (std::vector<char16_t>{0xD800, 0xDC00, 0xDC00, 0xD7BF, 0xDFFF, 0}));
    delete[] units;
}

TEST(UstringToUtf16, RoundTripsValidText) {
    const ustring original =
        FromCodePoints({'a', 0xE9, 0x20AC, 0xFFFD, 0x10000, 0x1F600, 0x10FFFF, 0xFEFF});
    // With a mark, the reader is passed 0 so that the mark sets the order. The trailing U+FEFF
    // survives because only a leading mark is dropped.
    for (int32_t encoding : {ustring::UTF16, ustring::UTF16_LE, ustring::UTF16_BE}) {
        for (bool mark : {false, true}) {
            uint32_t bytes = 0;
            char16_t* units = original.to_utf16(&bytes, encoding, mark);
            ustring decoded("");
            // Without a mark, the reader must be told a big-endian order.
            decoded.assign_utf16(units, bytes, mark ? 0 : encoding);
            delete[] units;
            EXPECT_EQ(decoded, original) << "encoding " << encoding << " mark " << mark;
        }
    }
}

// wide_c_str returns the same pointer until the text changes. resize, assign_utf8 and assign_utf16
// each drop the cache, so the next call rebuilds it from the new text.
TEST(UstringWideCache, FilledOnceAndReleasedByChanges) {
    ustring s("abc");
    const char16_t* first = s.wide_c_str();
    EXPECT_EQ(first, s.wide_c_str());
    EXPECT_EQ(std::u16string(first), u"abc");

    s.resize(2, false);
    EXPECT_EQ(std::u16string(s.wide_c_str()), u"ab");
    s.assign_utf8("xyz\xC3\xA9", 0);
    EXPECT_EQ(std::u16string(s.wide_c_str()), u"xyz\u00e9");
    s.assign_utf16(u"\U0001F600", 0, 0);
    EXPECT_EQ(std::u16string(s.wide_c_str()), u"\U0001F600");

    ustring copy(s);
    EXPECT_NE(copy.wide_c_str(), s.wide_c_str()) << "a copy never shares the source's cache";
}

// The input pointer is the string's own cache, which the decode may drop while it runs. The
// to_utf16 result is freed at once and is only called to get the byte count for the counted
// decode.
TEST(UstringWideCache, OwnWideTextCanBeAssignedBack) {
    ustring s(u"C:\\Users\\\u00e9\U0001F600");
    const ustring original(s);
    s.assign_utf16(s.wide_c_str(), 0, 0);
    EXPECT_EQ(s, original);
    uint32_t bytes = 0;
    delete[] s.to_utf16(&bytes, ustring::UTF16, false);
    s.assign_utf16(s.wide_c_str(), bytes, ustring::UTF16_LE);
    EXPECT_EQ(s, original);
}

// The fill constructor gives the length plus 16 (10 gives 26, 0 gives 16). The text constructors
// give the length plus 32 (4 gives 36).
TEST(UstringStorage, ConstructorCapacities) {
    const ustring fill10(0x78, 10);
    EXPECT_EQ(fill10.capacity(), 26u);
    EXPECT_EQ(CodePoints(fill10), Points(10, 0x78));
    EXPECT_EQ(ustring(0x78, 0).capacity(), 16u);
    EXPECT_EQ(ustring("abcd").capacity(), 36u);
    EXPECT_EQ(ustring(u"abcd").capacity(), 36u);
}

// 16 code points plus 16 spare slots fill the 32 exactly. A 17th needs a new buffer of 17 + 32 =
// 49.
TEST(UstringStorage, DecodersReuseABufferWithSixteenSlotsToSpare) {
    ustring s("");  // capacity 32
    s.assign_utf8("0123456789abcdef", 16);
    EXPECT_EQ(s.capacity(), 32u);
    s.assign_utf8("0123456789abcdefg", 17);
    EXPECT_EQ(s.capacity(), 49u);

    ustring w("");
    w.assign_utf16(u"0123456789abcdef", 0, 0);
    EXPECT_EQ(w.capacity(), 32u);
    w.assign_utf16(u"0123456789abcdefg", 0, 0);
    EXPECT_EQ(w.capacity(), 49u);
}

// Where assign from a ustring may leave up to 15 old slots behind, decoding leaves zeros after
// "xy".
TEST(UstringStorage, DecodingZeroesSlotsLeftFromLongerText) {
    ustring s("abcdefgh");
    s.assign_utf8("xy", 0);
    s.resize(5, false);  // takes in spare slots without clearing them
    EXPECT_EQ(CodePoints(s), (Points{'x', 'y', 0, 0, 0}));
}

// Zero fill clears the existing text too. Growing past the capacity takes a new buffer of length +
// 16 (36 gives 52) without copying the old text.
TEST(UstringStorage, ResizeRules) {
    ustring zeroed("abc");
    zeroed.resize(5, true);
    EXPECT_EQ(CodePoints(zeroed), Points(5, 0));

    ustring shorter("abc");
    shorter.resize(2, false);
    EXPECT_EQ(CodePoints(shorter), (Points{'a', 'b'}));
    shorter.resize(3, false);  // the cut slot was zeroed
    EXPECT_EQ(CodePoints(shorter), (Points{'a', 'b', 0}));

    ustring longer("abc");  // capacity 35
    longer.resize(36, false);
    EXPECT_EQ(longer.capacity(), 52u);
    EXPECT_EQ(longer.length(), 36u);
    EXPECT_EQ(CodePoints(longer), Points(36, 0)) << "new buffers start zeroed";

    ustring full("abc");  // capacity 35: up to the capacity the buffer and text stay
    full.resize(35, false);
    EXPECT_EQ(full.capacity(), 35u);
    EXPECT_EQ(full.mid(0, 4), FromCodePoints({'a', 'b', 'c', 0}));
}

// The copy takes the source's capacity, and growing it within that capacity shows zeros after
// "ab".
TEST(UstringStorage, CopyTakesCapacityAndSpareSlots) {
    ustring source("abcdef");
    source.resize(2, false);
    ustring reuse(source);
    EXPECT_EQ(reuse.capacity(), source.capacity());
    reuse.resize(4, false);
    EXPECT_EQ(CodePoints(reuse), (Points{'a', 'b', 0, 0}));
}

// Each size is chosen so that adding the 16 or 32 spare slots reaches 2^32. Each call throws
// bad_alloc before touching the string, so its text, capacity and cached pointer all survive. The
// two-byte input shows the count alone is enough to trigger the throw.
TEST(UstringStorage, UnrepresentableSizesRaiseBadAllocAndChangeNothing) {
    EXPECT_THROW(ustring(0x41, UINT32_MAX - 15), std::bad_alloc);

    ustring s("abc");
    const char16_t* cached = s.wide_c_str();
    EXPECT_THROW(s.resize(UINT32_MAX - 15, false), std::bad_alloc);
    const char small[] = "x";
    EXPECT_THROW(s.assign_utf8(small, UINT32_MAX - 31), std::bad_alloc);
    EXPECT_EQ(s, ustring("abc"));
    EXPECT_EQ(s.capacity(), 35u);
    EXPECT_EQ(s.wide_c_str(), cached);
}

}  // namespace
