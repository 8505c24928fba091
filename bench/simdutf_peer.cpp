// simdutf as a peer: its kernel of the level our codecs run at (forced or
// picked), on the same inputs and rows as utfcpp and ICU. "simdutf" is its
// validating conversion, "simdutf_valid" the one that trusts its input.
// Built only when a simdutf source snapshot is named at configure time
// (bench/CMakeLists.txt); the rows are absent otherwise.

#include <benchmark/benchmark.h>
#include <simdutf.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "bench/bench_rows.h"
#include "ustring/internal/codec/levels.h"

namespace {

using bench_inputs::Piece;
using bench_inputs::Text;
using bench_inputs::most_code_points;
using bench_inputs::set_bytes;

// simdutf's kernel for each of our levels: the same instruction sets, or
// the nearest it has (it has no plain SSE2 kernel).
const char* simdutf_name(ustring_codec::Level level) {
    switch (level) {
        case ustring_codec::Level::avx512: return "icelake";
        case ustring_codec::Level::avx2: return "haswell";
        case ustring_codec::Level::sse2: return "westmere";
        case ustring_codec::Level::scalar: break;
    }
    return "fallback";
}

// The kernel for the active level, or null (the row is skipped) when this
// processor or build lacks it.
const simdutf::implementation* peer_kernel(benchmark::State& state) {
    const char* name = simdutf_name(ustring_codec::active_level());
    const simdutf::implementation* kernel = simdutf::get_available_implementations()[name];
    if (kernel == nullptr || !kernel->supported_by_runtime_system()) {
        state.SkipWithError((std::string("simdutf has no usable kernel ") + name).c_str());
        return nullptr;
    }
    return kernel;
}

// Each piece converted by `convert(kernel, piece, out)` into one buffer of
// code points sized once, as the other peers' rows do.
template <typename Convert>
void decode_pieces(benchmark::State& state, const Text* text, size_t bytes, Convert convert) {
    const simdutf::implementation* kernel = peer_kernel(state);
    if (kernel == nullptr) return;
    std::vector<char32_t> out(most_code_points(text) + 1);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            benchmark::DoNotOptimize(convert(*kernel, piece, out.data()));
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, bytes);
}

template <bool kValidating>
void utf8_simdutf(benchmark::State& state, const Text* text) {
    decode_pieces(
        state, text, text->utf8_bytes,
        [](const simdutf::implementation& kernel, const Piece& piece, char32_t* out) {
            const char* bytes = piece.utf8.data();
            return kValidating ? kernel.convert_utf8_to_utf32(bytes, piece.utf8.size(), out)
                               : kernel.convert_valid_utf8_to_utf32(bytes, piece.utf8.size(), out);
        });
}

template <bool kValidating>
void utf16_simdutf(benchmark::State& state, const Text* text) {
    decode_pieces(state, text, text->utf16_bytes,
                  [](const simdutf::implementation& kernel, const Piece& piece, char32_t* out) {
                      const char16_t* units = piece.utf16.data();
                      return kValidating
                                 ? kernel.convert_utf16le_to_utf32(units, piece.utf16.size(), out)
                                 : kernel.convert_valid_utf16le_to_utf32(units, piece.utf16.size(),
                                                                         out);
                  });
}

// As ICU's row: a new zero-terminated array per call, sized by a count.
template <bool kValidating>
void to16_simdutf(benchmark::State& state, const Text* text) {
    const simdutf::implementation* kernel = peer_kernel(state);
    if (kernel == nullptr) return;
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const auto* cps = reinterpret_cast<const char32_t*>(piece.code_points.data());
            const size_t count = piece.code_points.size();
            const size_t units = kernel->utf16_length_from_utf32(cps, count);
            auto* out = new char16_t[units + 1];
            const size_t written = kValidating
                                       ? kernel->convert_utf32_to_utf16le(cps, count, out)
                                       : kernel->convert_valid_utf32_to_utf16le(cps, count, out);
            out[written] = 0;
            benchmark::DoNotOptimize(out);
            delete[] out;
        }
    }
    set_bytes(state, text->utf16_bytes);
}

const bench_inputs::Row kRows[] = {
    {"utf8_to_cp", "simdutf", utf8_simdutf<true>},
    {"utf8_to_cp", "simdutf_valid", utf8_simdutf<false>},
    {"utf8_strict", "simdutf", utf8_simdutf<true>},
    {"utf16_to_cp", "simdutf", utf16_simdutf<true>},
    {"utf16_to_cp", "simdutf_valid", utf16_simdutf<false>},
    {"cp_to_utf16", "simdutf", to16_simdutf<true>},
    {"cp_to_utf16", "simdutf_valid", to16_simdutf<false>},
};
const bool registered = bench_inputs::register_rows(kRows);

}  // namespace
