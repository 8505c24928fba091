// ustring::assign_utf16 on any units, any byte count up to the buffer and
// any encoding code.
//
// Byte 0 picks the encoding (0, 16, 17, 18 or another value), bytes 1 and 2
// the byte count (0 means: up to the first zero unit, and then the input is
// given a terminating zero unit); the rest are the units, in a buffer of
// exactly their size. The result must equal the reference decoder's.
// The unit counter and the range decoder, called directly, must agree; and
// at every instruction-set level, each gives exactly what the scalar
// reference gives on the units cut at each length of CutLengths,
// in both byte orders, each cut in an array of exactly its size.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/support/every_level.h"
#include "tests/support/level_comparison.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/utf_reference.h"
#include "ustring/ustring.h"
#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/codec.h"

namespace {

// The active level's counter and decoders beside the scalar ones on `units`.
void CheckLevelAgainstScalar(const std::vector<char16_t>& units) {
    const auto size = static_cast<uint32_t>(units.size());
    for (uint32_t limit : {size, size / 2, size > 0 ? size - 1 : 0u}) {
        FUZZ_CHECK(ustring_codec::count_utf16_units(units.data(), limit) ==
                   ustring_codec::scalar::count_utf16_units(units.data(), limit));
    }
    const char16_t* first = units.data();
    const char16_t* last = first + units.size();
    const ustring_codec::Kernels& level = ustring_codec::active_kernels();
    const ustring_codec::Kernels& reference = ustring_codec::kScalarKernels;
    for (bool big_endian : {false, true}) {
        for (bool last_is_zero_unit : {false, true}) {
            FUZZ_CHECK(
                level_comparison::Difference(
                    level_comparison::Utf16(reference, first, last, big_endian, last_is_zero_unit),
                    level_comparison::Utf16(level, first, last, big_endian, last_is_zero_unit))
                    .empty());
        }
        FUZZ_CHECK(level_comparison::Difference(
                       level_comparison::Utf16ToZero(reference, first, last, big_endian),
                       level_comparison::Utf16ToZero(level, first, last, big_endian))
                       .empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const int32_t kEncodings[] = {0, ustring::UTF16, ustring::UTF16_LE, ustring::UTF16_BE, 1,
                                         -1};
    const int32_t encoding = kEncodings[data[0] % 6];
    const uint32_t selector = data[1] | (uint32_t(data[2]) << 8);
    std::vector<char16_t> units((size - 3) / 2);
    if (!units.empty()) std::memcpy(units.data(), data + 3, units.size() * 2);
    const auto bytes = static_cast<uint32_t>(units.size() * 2);
    const uint32_t byte_count = selector % (bytes + 1);
    if (byte_count == 0) units.push_back(0);  // read up to the first zero unit

    ustring s("seed text of some length");
    const uint32_t length = s.assign_utf16(units.data(), byte_count, encoding);
    const std::vector<uint32_t> expected =
        utf_reference::DecodeUtf16(units.data(), byte_count, encoding);
    FUZZ_CHECK(length == s.length());
    FUZZ_CHECK(s.length() == expected.size());
    FUZZ_CHECK(s.length() <= s.capacity());
    for (uint32_t i = 0; i < s.length(); ++i) FUZZ_CHECK(s.data()[i] == expected[i]);

    // Without a mark or an order code, the range decoder reads host order.
    const uint32_t limit = byte_count != 0 ? byte_count / 2 : UINT32_MAX;
    const uint32_t u = ustring_codec::count_utf16_units(units.data(), limit);
    const bool mark = u >= 1 && (units[0] == 0xFEFF || units[0] == 0xFFFE);
    if (encoding != ustring::UTF16_LE && encoding != ustring::UTF16_BE && !mark) {
        std::vector<uint32_t> points(size_t(u) + 16);  // the room a decoder may use
        const uint32_t* end = ustring_codec::decode_utf16(units.data(), units.data() + u, false,
                                                          u < limit, points.data());
        FUZZ_CHECK(uint32_t(end - points.data()) == expected.size());
        for (size_t i = 0; i < expected.size(); ++i) FUZZ_CHECK(points[i] == expected[i]);
    }

    const size_t text_units = (size - 3) / 2;
    ForEveryLevel([&](ustring_codec::Level) {
        ustring t("seed");
        FUZZ_CHECK(t.assign_utf16(units.data(), byte_count, encoding) == expected.size());
        for (uint32_t i = 0; i < t.length(); ++i) FUZZ_CHECK(t.data()[i] == expected[i]);
        for (uint32_t i = t.length(); i < t.capacity(); ++i) FUZZ_CHECK(t.data()[i] == 0);
        // Into a buffer with room for the whole count: the one-pass path.
        ustring roomy(0x41u, static_cast<uint32_t>(units.size()) + 40);
        FUZZ_CHECK(roomy.assign_utf16(units.data(), byte_count, encoding) == expected.size());
        for (uint32_t i = 0; i < roomy.length(); ++i) FUZZ_CHECK(roomy.data()[i] == expected[i]);
        for (uint32_t i = roomy.length(); i < roomy.capacity(); ++i) {
            FUZZ_CHECK(roomy.data()[i] == 0);
        }
        for (size_t cut : CutLengths(text_units)) {
            const std::vector<char16_t> piece(units.begin(), units.begin() + cut);
            CheckLevelAgainstScalar(piece);
        }
        // Counting without a count, up to a zero unit put after the text.
        std::vector<char16_t> terminated(units.begin(), units.begin() + text_units);
        terminated.push_back(0);
        FUZZ_CHECK(ustring_codec::count_utf16_units(terminated.data(), UINT32_MAX) ==
                   ustring_codec::scalar::count_utf16_units(terminated.data(), UINT32_MAX));
    });
    return 0;
}
