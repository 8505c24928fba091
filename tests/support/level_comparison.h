#pragma once

// The comparison of a codec level's decoders with the scalar reference, one
// for the level tests and the fuzz targets alike. Each decoder writes into
// an output of its room (one slot per input unit) followed by guard slots;
// the outcome holds the code points it
// gave and whether it kept to its room and wrote no further past its end
// than a reused string zeroes. Callers place the input (at a page end, or
// in a heap block of exactly its size) so that a read past it faults.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ustring/internal/codec/codec.h"
#include "ustring/internal/codec/levels.h"

namespace level_comparison {

constexpr uint32_t kGuard = 0xA5A5A5A5u;
constexpr std::size_t kGuardSlots = 64;

struct Decoded {
    std::vector<uint32_t> points;
    std::ptrdiff_t stop = -1;  // where a decoding to the zero unit stopped
    std::string misbehaviour;  // empty when it kept to its room
};

// The output's place in a 64-byte cache line, in slots from its start, or
// kAsAllocated for wherever the heap puts it.
constexpr int kAsAllocated = -1;

// Runs decode(out) into `room` slots and the guards after them; `units`
// is the input's length, which the code points may not outnumber. The
// output begins at `line_slot` (0 to 15) of a cache line when asked: the
// levels align their stores to the lines in long runs of ASCII.
template <typename Decode>
Decoded Run(std::size_t units, std::size_t room, Decode decode, int line_slot = kAsAllocated) {
    constexpr std::size_t kLineSlots = 64 / sizeof(uint32_t);
    std::vector<uint32_t> buffer(room + kGuardSlots + kLineSlots, kGuard);
    std::size_t start = 0;
    if (line_slot != kAsAllocated) {
        const auto slot_of = [](const uint32_t* p) {
            return reinterpret_cast<std::uintptr_t>(p) / sizeof(uint32_t) % kLineSlots;
        };
        while (slot_of(buffer.data() + start) != static_cast<std::size_t>(line_slot)) ++start;
    }
    uint32_t* const out = buffer.data() + start;
    const uint32_t* end = decode(out);
    Decoded result;
    const auto count = static_cast<std::size_t>(end - out);
    const std::size_t may_write = std::min(room, count + ustring_codec::kMostSlotsPastEnd);
    if (count > units) {
        result.misbehaviour = "more code points than input units";
    } else if (std::any_of(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start),
                           [](uint32_t slot) { return slot != kGuard; })) {
        result.misbehaviour = "a slot before the output written";
    } else {
        for (std::size_t i = may_write; i < room + kGuardSlots; ++i) {
            if (out[i] == kGuard) continue;
            result.misbehaviour = "slot " + std::to_string(i) + " written, past the room of " +
                                  std::to_string(room) + " or the end " + std::to_string(count);
            break;
        }
    }
    result.points.assign(out, out + std::min(count, units));
    return result;
}

inline Decoded Utf8(const ustring_codec::Kernels& kernels, const unsigned char* first,
                    const unsigned char* last, int line_slot = kAsAllocated) {
    const auto n = static_cast<std::size_t>(last - first);
    return Run(
        n, n, [&](uint32_t* out) { return kernels.decode_utf8(first, last, out); }, line_slot);
}

inline Decoded Utf16(const ustring_codec::Kernels& kernels, const char16_t* first,
                     const char16_t* last, bool big_endian, bool last_is_zero_unit) {
    const auto n = static_cast<std::size_t>(last - first);
    return Run(n, n, [&](uint32_t* out) {
        return kernels.decode_utf16(first, last, big_endian, last_is_zero_unit, out);
    });
}

inline Decoded Utf16ToZero(const ustring_codec::Kernels& kernels, const char16_t* first,
                           const char16_t* last, bool big_endian) {
    const auto n = static_cast<std::size_t>(last - first);
    const char16_t* stop = nullptr;
    Decoded result = Run(n, n, [&](uint32_t* out) {
        return kernels.decode_utf16_to_zero(first, last, big_endian, &stop, out);
    });
    result.stop = stop - first;
    return result;
}

// What the active level did differently from the scalar reference on the
// same input, or an empty text when it did exactly the same.
inline std::string Difference(const Decoded& reference, const Decoded& level) {
    std::ostringstream what;
    if (!reference.misbehaviour.empty()) what << "reference: " << reference.misbehaviour << "; ";
    if (!level.misbehaviour.empty()) what << "level: " << level.misbehaviour << "; ";
    if (level.stop != reference.stop) {
        what << "stopped at " << level.stop << ", not " << reference.stop << "; ";
    }
    if (level.points.size() != reference.points.size()) {
        what << level.points.size() << " code points, not " << reference.points.size() << "; ";
    }
    for (std::size_t i = 0; i < level.points.size() && i < reference.points.size(); ++i) {
        if (level.points[i] == reference.points[i]) continue;
        what << "code point " << i << " is " << std::hex << level.points[i] << ", not "
             << reference.points[i];
        break;
    }
    return what.str();
}

}  // namespace level_comparison
