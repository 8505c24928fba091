// UTF-16 beside ICU and utfcpp on the same inputs, beyond the rows of
// ustring_bench.cpp (assign_utf16 with a count, to_utf16):
//   utf16_range     the range decoder alone, into a buffer sized once; held
//                   against the peers of utf16_to_cp (scripts/bench_ratios.py)
//   utf16_zero_end  zero-terminated units, as the system hands them out:
//                   assign_utf16 with no count beside ICU told no length
//   wide_c_str      the wide text of a changed string, made anew each call;
//                   held against the peers of cp_to_utf16, which allocate
//                   their result each call as well
//   utf16_encode    the range encoder alone, every implementation writing
//                   into a buffer sized once
// utfcpp has no UTF-16 to UTF-32 routine of its own; its users go through
// UTF-8, and so do its rows here.

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>
#include <utf8/unchecked.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "bench/bench_rows.h"
#include "ustring/internal/codec/codec.h"
#include "ustring/ustring.h"

namespace {

using bench_inputs::Piece;
using bench_inputs::Text;
using bench_inputs::most_code_points;
using bench_inputs::set_bytes;
using bench_inputs::most_units;

void utf16_range_ours(benchmark::State& state, const Text* text) {
    std::vector<uint32_t> out(most_units(text) + 16);  // the room the decoder may use
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const char16_t* first = piece.utf16.data();
            benchmark::DoNotOptimize(ustring_codec::decode_utf16(first, first + piece.utf16.size(),
                                                                 false, false, out.data()));
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf16_bytes);
}

// std::u16string keeps a zero unit after its text.
void zero_end_ours(benchmark::State& state, const Text* text) {
    std::vector<ustring> strings;
    for (const Piece& piece : text->pieces) strings.emplace_back(piece.utf16.c_str());
    for (auto _ : state) {
        for (size_t i = 0; i < strings.size(); ++i) {
            benchmark::DoNotOptimize(
                strings[i].assign_utf16(text->pieces[i].utf16.c_str(), 0, ustring::UTF16));
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf16_bytes);
}

void zero_end_icu(benchmark::State& state, const Text* text) {
    std::vector<UChar32> out(most_code_points(text) + 1);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            UErrorCode error = U_ZERO_ERROR;
            int32_t written = 0;
            u_strToUTF32(out.data(), static_cast<int32_t>(out.size()), &written,
                         piece.utf16.c_str(), -1, &error);
            if (U_FAILURE(error)) state.SkipWithError("u_strToUTF32 failed");
            benchmark::DoNotOptimize(written);
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf16_bytes);
}

// Each call first changes the string (ref_at hands out a slot, which
// releases the cached text), so wide_c_str converts anew, as for a path
// changed between two system calls.
void wide_c_str_ours(benchmark::State& state, const Text* text) {
    std::vector<ustring> strings;
    for (const Piece& piece : text->pieces) strings.emplace_back(piece.utf16.c_str());
    for (auto _ : state) {
        for (ustring& s : strings) {
            s.ref_at(0);
            benchmark::DoNotOptimize(s.wide_c_str());
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf16_bytes);
}

void encode_ours(benchmark::State& state, const Text* text) {
    std::vector<char16_t> out(2 * most_code_points(text) + 1);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const uint32_t* first = piece.code_points.data();
            benchmark::DoNotOptimize(ustring_codec::encode_utf16(
                first, first + piece.code_points.size(), false, out.data()));
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf16_bytes);
}

void encode_icu(benchmark::State& state, const Text* text) {
    std::vector<UChar> out(2 * most_code_points(text) + 1);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            UErrorCode error = U_ZERO_ERROR;
            int32_t written = 0;
            u_strFromUTF32(out.data(), static_cast<int32_t>(out.size()), &written,
                           reinterpret_cast<const UChar32*>(piece.code_points.data()),
                           static_cast<int32_t>(piece.code_points.size()), &error);
            if (U_FAILURE(error)) state.SkipWithError("u_strFromUTF32 failed");
            benchmark::DoNotOptimize(written);
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf16_bytes);
}

void encode_utfcpp(benchmark::State& state, const Text* text) {
    std::string middle(4 * most_code_points(text) + 1, '\0');
    std::vector<char16_t> out(2 * most_code_points(text) + 1);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const std::vector<uint32_t>& points = piece.code_points;
            char* middle_end =
                utf8::unchecked::utf32to8(points.begin(), points.end(), middle.data());
            benchmark::DoNotOptimize(
                utf8::unchecked::utf8to16(middle.data(), middle_end, out.data()));
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf16_bytes);
}

const bench_inputs::Row kRows[] = {
    {"utf16_range", "ours", utf16_range_ours}, {"utf16_zero_end", "ours", zero_end_ours},
    {"utf16_zero_end", "icu", zero_end_icu},   {"wide_c_str", "ours", wide_c_str_ours},
    {"utf16_encode", "ours", encode_ours},     {"utf16_encode", "icu", encode_icu},
    {"utf16_encode", "utfcpp", encode_utfcpp},
};
const bool registered = bench_inputs::register_rows(kRows);

}  // namespace
