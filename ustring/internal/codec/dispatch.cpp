// The dispatch of the codecs: the public functions of codec.h
// call the kernels of the level picked once, at first use, from what the
// processor reports.

#include <atomic>

#include "ustring/internal/codec/levels.h"
#include "ustring/internal/codec/codec.h"

namespace ustring_codec {

const Kernels kScalarKernels = {scalar::decode_utf8,         scalar::count_utf16_units,
                                scalar::decode_utf16,        scalar::utf16_length,
                                scalar::encode_utf16,        scalar::first_malformed_utf8,
                                scalar::decode_utf16_to_zero};

namespace {

struct Choice {
    Level level;
    const Kernels* kernels;
};

std::atomic<const Choice*> g_choice{nullptr};

// Kernel tables are looked up once per level and kept with it.
const Choice* choice_for(Level level) {
    static const Choice choices[] = {{Level::scalar, &kernels_of(Level::scalar)},
                                     {Level::sse2, &kernels_of(Level::sse2)},
                                     {Level::avx2, &kernels_of(Level::avx2)},
                                     {Level::avx512, &kernels_of(Level::avx512)}};
    return &choices[static_cast<int>(level)];
}

// The first use picks the best level. Kept out of line, so that each
// public function below is a load and a jump to the kernel.
[[gnu::noinline, gnu::cold]] const Choice* first_choice() {
    const Choice* choice = choice_for(best_level());
    g_choice.store(choice, std::memory_order_release);
    return choice;
}

inline const Choice* current() {
    const Choice* choice = g_choice.load(std::memory_order_acquire);
    return choice != nullptr ? choice : first_choice();
}

// The kernels of the current level, inline in each public function below.
inline const Kernels& kernels() { return *current()->kernels; }

}  // namespace

const char* level_name(Level level) {
    switch (level) {
        case Level::scalar: return "scalar";
        case Level::sse2: return "sse2";
        case Level::avx2: return "avx2";
        case Level::avx512: return "avx512";
    }
    return "unknown";
}

Level best_level() {
    Level best = Level::scalar;
    for (Level level : kLevels) {
        if (level_supported(level)) best = level;
    }
    return best;
}

Level active_level() { return current()->level; }

bool force_level(Level level) {
    if (!level_supported(level)) return false;
    g_choice.store(choice_for(level), std::memory_order_release);
    return true;
}

const Kernels& active_kernels() { return kernels(); }

uint32_t* decode_utf8(const unsigned char* first, const unsigned char* last, uint32_t* out) {
    return kernels().decode_utf8(first, last, out);
}

uint32_t count_utf16_units(const char16_t* units, uint32_t limit) {
    return kernels().count_utf16_units(units, limit);
}

uint32_t* decode_utf16(const char16_t* first, const char16_t* last, bool big_endian,
                       bool last_is_zero_unit, uint32_t* out) {
    return kernels().decode_utf16(first, last, big_endian, last_is_zero_unit, out);
}

uint32_t* decode_utf16_to_zero(const char16_t* first, const char16_t* last, bool big_endian,
                               const char16_t** stop, uint32_t* out) {
    return kernels().decode_utf16_to_zero(first, last, big_endian, stop, out);
}

uint64_t utf16_length(const uint32_t* first, const uint32_t* last) {
    return kernels().utf16_length(first, last);
}

char16_t* encode_utf16(const uint32_t* first, const uint32_t* last, bool big_endian,
                       char16_t* out) {
    return kernels().encode_utf16(first, last, big_endian, out);
}

std::size_t first_malformed_utf8(const unsigned char* first, const unsigned char* last,
                                 bool* holds_zero) {
    return kernels().first_malformed_utf8(first, last, holds_zero);
}

}  // namespace ustring_codec
