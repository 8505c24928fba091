// ustring::to_utf16 round trips of valid text: code points from the input
// (Unicode scalar values other than U+0000 and the two mark values) are
// encoded with every byte order, with and without a mark, and decoded again
// by assign_utf16; the text must come back unchanged, the count must match
// the units written and wide_c_str must give the host-order units. At every
// instruction-set level the same must hold, and the encoder and its unit
// count, called directly on the input read as any 32-bit values, must give
// exactly what the scalar ones give, cut at each length of CutLengths,
// writing nothing past the units they count.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/every_level.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/utf_reference.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/codec.h"
#include "ustring/ustring.h"

namespace {

// The active level's encoder and unit count beside the scalar ones.
void CheckLevelAgainstScalar(const std::vector<uint32_t>& values) {
    constexpr char16_t kGuard = 0xA5A5;
    const uint32_t* first = values.data();
    const uint32_t* last = first + values.size();
    const uint64_t length = ustring_codec::scalar::utf16_length(first, last);
    FUZZ_CHECK(ustring_codec::utf16_length(first, last) == length);
    for (bool big_endian : {false, true}) {
        std::vector<char16_t> expected(length + 16, kGuard);
        std::vector<char16_t> actual(length + 16, kGuard);
        const char16_t* expected_end =
            ustring_codec::scalar::encode_utf16(first, last, big_endian, expected.data());
        const char16_t* actual_end =
            ustring_codec::encode_utf16(first, last, big_endian, actual.data());
        FUZZ_CHECK(uint64_t(expected_end - expected.data()) == length);
        FUZZ_CHECK(uint64_t(actual_end - actual.data()) == length);
        FUZZ_CHECK(actual == expected);  // the guards after the units included
    }
}

// Checks the string's conversions at the active level.
void CheckConversions(ustring& s, const std::vector<char16_t>& host_units) {
    for (int32_t encoding : {ustring::UTF16, ustring::UTF16_LE, ustring::UTF16_BE}) {
        for (bool mark : {false, true}) {
            uint32_t byte_count = 0;
            char16_t* units = s.to_utf16(&byte_count, encoding, mark);
            const uint32_t count = byte_count / 2;
            FUZZ_CHECK(byte_count == (host_units.size() + (mark ? 1 : 0)) * 2);
            FUZZ_CHECK(units[count] == 0);

            ustring back("");
            // With a mark the decoder finds the order itself; without one it
            // is told.
            back.assign_utf16(units, byte_count, mark ? 0 : encoding);
            delete[] units;
            FUZZ_CHECK(back == s);
        }
    }
    const char16_t* wide = s.wide_c_str();
    for (size_t i = 0; i < host_units.size(); ++i) FUZZ_CHECK(wide[i] == host_units[i]);
    FUZZ_CHECK(wide[host_units.size()] == 0);
    FUZZ_CHECK(s.wide_c_str() == wide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint32_t> points;
    for (size_t i = 0; i + 3 <= size; i += 3) {
        uint32_t c =
            (data[i] | (uint32_t(data[i + 1]) << 8) | (uint32_t(data[i + 2]) << 16)) % 0x110000;
        if (c >= 0xD800 && c <= 0xDFFF) c -= 0x800;  // surrogates are not scalar values
        // U+0000 would end the decoding, and U+FEFF or U+FFFE at the start
        // would be read as a byte-order mark.
        if (c == 0 || c == 0xFEFF || c == 0xFFFE) c = 0x41;
        points.push_back(c);
    }
    ustring s("");
    for (uint32_t c : points) s.push_back(c);
    const std::vector<char16_t> host_units = utf_reference::EncodeUtf16(points);

    std::vector<uint32_t> values(size / 4);  // the input read as any 32-bit values
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = data[4 * i] | (uint32_t(data[4 * i + 1]) << 8) |
                    (uint32_t(data[4 * i + 2]) << 16) | (uint32_t(data[4 * i + 3]) << 24);
    }
    ForEveryLevel([&](ustring_codec::Level) {
        ustring copy(s);  // its own wide text, made at this level
        CheckConversions(copy, host_units);
        for (size_t cut : CutLengths(values.size())) {
            CheckLevelAgainstScalar(std::vector<uint32_t>(values.begin(), values.begin() + cut));
        }
    });
    return 0;
}
