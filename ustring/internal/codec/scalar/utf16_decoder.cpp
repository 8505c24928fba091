// UTF-16 to code points: one loop over the units, one unit or surrogate
// pair at a time, where blocks of eight units without a high surrogate are
// widened at once for as long as they follow one another.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/codec.h"
#include "ustring/internal/codec/utf16_units.h"

namespace ustring_codec {

namespace {

constexpr std::ptrdiff_t kUnitBlock = 8;
constexpr uint64_t kUnitLowBits = 0x0001000100010001ull;
constexpr uint64_t kUnitHighBits = 0x8000800080008000ull;

uint64_t load64(const char16_t* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// True when one of the four 16-bit lanes is zero (exact as a yes/no answer).
bool has_zero_lane(uint64_t four) { return ((four - kUnitLowBits) & ~four & kUnitHighBits) != 0; }

// True when one of the eight units at p, in the chosen order, is a high
// surrogate: its top six bits are 110110. The masks look at them in place in
// every lane.
template <bool kBigEndian>
bool has_high_surrogate(const char16_t* p) {
    constexpr uint64_t kTopSix = kBigEndian ? 0x00FC00FC00FC00FCull : 0xFC00FC00FC00FC00ull;
    constexpr uint64_t kHigh = kBigEndian ? 0x00D800D800D800D8ull : 0xD800D800D800D800ull;
    return has_zero_lane((load64(p) & kTopSix) ^ kHigh) ||
           has_zero_lane((load64(p + 4) & kTopSix) ^ kHigh);
}

// The loop for one byte order.
template <bool kBigEndian>
uint32_t* decode_in_byte_order(const char16_t* p, const char16_t* last, bool last_is_zero_unit,
                               uint32_t* out) {
    auto unit_at = [](const char16_t* q) -> uint32_t { return in_host_order<kBigEndian>(*q); };
    // While a block remains, a pair's second unit lies inside the input.
    while (last - p >= kUnitBlock) {
        const uint32_t w = unit_at(p);
        if (!is_high_surrogate(w)) {
            // Blocks of eight units without a high surrogate, one after
            // another; then the unit that ends them goes on its own, or
            // starts a pair below.
            while (last - p >= kUnitBlock && !has_high_surrogate<kBigEndian>(p)) {
                char16_t block[kUnitBlock];  // a local copy lets the compiler vectorise
                std::memcpy(block, p, sizeof block);
                for (std::ptrdiff_t k = 0; k < kUnitBlock; ++k) {
                    out[k] = kBigEndian ? swap_bytes(block[k]) : block[k];
                }
                p += kUnitBlock;
                out += kUnitBlock;
            }
            if (last - p < kUnitBlock) break;
            const uint32_t v = unit_at(p);
            if (!is_high_surrogate(v)) {
                *out++ = v;
                ++p;
                continue;
            }
        }
        const uint32_t high = unit_at(p);
        *out++ = ((high - 0xD7C0) << 10) | (unit_at(p + 1) & 0x3FF);
        p += 2;
    }
    // The last units, with the end checked before a partner is read.
    while (p < last) {
        const uint32_t w = unit_at(p);
        if (!is_high_surrogate(w)) {
            *out++ = w;
            ++p;
        } else if (last - p >= 2) {
            *out++ = ((w - 0xD7C0) << 10) | (unit_at(p + 1) & 0x3FF);
            p += 2;
        } else {
            // The partner would be the unit at `last`: the terminating zero
            // when there is one, else nothing that may be read.
            *out++ = last_is_zero_unit ? (w - 0xD7C0) << 10 : w;
            ++p;
        }
    }
    return out;
}

}  // namespace

namespace scalar {

uint32_t count_utf16_units(const char16_t* units, uint32_t limit) {
    uint32_t u = 0;
    // Blocks are read only where `limit` says the units exist; without a
    // count, nothing past the terminating zero may be read.
    if (limit != UINT32_MAX) {
        while (limit - u >= kUnitBlock && !has_zero_lane(load64(units + u)) &&
               !has_zero_lane(load64(units + u + 4))) {
            u += kUnitBlock;
        }
    }
    while (u < limit && units[u] != 0) ++u;
    return u;
}

uint32_t* decode_utf16(const char16_t* first, const char16_t* last, bool big_endian,
                       bool last_is_zero_unit, uint32_t* out) {
    return big_endian ? decode_in_byte_order<true>(first, last, last_is_zero_unit, out)
                      : decode_in_byte_order<false>(first, last, last_is_zero_unit, out);
}

uint32_t* decode_utf16_to_zero(const char16_t* first, const char16_t* last, bool big_endian,
                               const char16_t** stop, uint32_t* out) {
    const char16_t* zero = std::find(first, last, u'\0');
    *stop = zero;
    return decode_utf16(first, zero, big_endian, zero != last, out);
}

}  // namespace scalar

}  // namespace ustring_codec
