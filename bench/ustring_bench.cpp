// Text conversion: ustring beside utfcpp and ICU on the same inputs.
//
// Benchmark names are "<operation>/<input>/<implementation>"; scripts/bench.sh
// divides each "ours" time by the peers' times for the same operation and
// input (the range rows "utf8_range" against the peers of "utf8_to_cp").
// Peers write into buffers sized once outside the timed loop, as
// assign_utf8 and assign_utf16 reuse their buffer after the first call; for
// the conversion to UTF-16, which hands out a new array, every
// implementation allocates its result array inside the loop.

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>
#include <utf8/checked.h>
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

// UTF-8 to code points. Each piece has its own string, sized by a first
// decoding, as a program that decodes its names once would hold them.

void utf8_ours(benchmark::State& state, const Text* text) {
    std::vector<ustring> strings(text->pieces.size(), ustring(""));
    for (size_t i = 0; i < strings.size(); ++i) {
        const std::string& bytes = text->pieces[i].utf8;
        strings[i].assign_utf8(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    for (auto _ : state) {
        for (size_t i = 0; i < strings.size(); ++i) {
            const std::string& bytes = text->pieces[i].utf8;
            strings[i].assign_utf8(bytes.data(), static_cast<uint32_t>(bytes.size()));
            benchmark::DoNotOptimize(strings[i].data());
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf8_bytes);
}

// The range decoder alone, into one buffer with the room it asks for.
void utf8_range_ours(benchmark::State& state, const Text* text) {
    size_t most_bytes = 0;
    for (const Piece& piece : text->pieces) most_bytes = std::max(most_bytes, piece.utf8.size());
    std::vector<uint32_t> out(most_bytes + 16);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const auto* first = reinterpret_cast<const unsigned char*>(piece.utf8.data());
            uint32_t* end =
                ustring_codec::decode_utf8(first, first + piece.utf8.size(), out.data());
            benchmark::DoNotOptimize(end);
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf8_bytes);
}

void utf8_utfcpp(benchmark::State& state, const Text* text) {
    std::vector<uint32_t> out(most_code_points(text) + 1);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const char* first = piece.utf8.data();
            uint32_t* end = utf8::unchecked::utf8to32(first, first + piece.utf8.size(), out.data());
            benchmark::DoNotOptimize(end);
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf8_bytes);
}

void utf8_icu(benchmark::State& state, const Text* text) {
    std::vector<uint32_t> out(most_code_points(text) + 1);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const auto* s = reinterpret_cast<const uint8_t*>(piece.utf8.data());
            const auto length = static_cast<int32_t>(piece.utf8.size());
            uint32_t* o = out.data();
            int32_t i = 0;
            while (i < length) {
                UChar32 c;
                U8_NEXT(s, i, length, c);
                *o++ = static_cast<uint32_t>(c);
            }
            benchmark::DoNotOptimize(o);
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf8_bytes);
}

// Strict UTF-8 to code points, beside the lenient decoder ("lenient") and
// the peers' validating decoders: utfcpp's checked one, and ICU's U8_NEXT
// above (which validates).

void strict_ours(benchmark::State& state, const Text* text) {
    std::vector<ustring> strings(text->pieces.size());
    for (size_t i = 0; i < strings.size(); ++i) strings[i].assign_utf8_strict(text->pieces[i].utf8);
    for (auto _ : state) {
        for (size_t i = 0; i < strings.size(); ++i) {
            benchmark::DoNotOptimize(strings[i].assign_utf8_strict(text->pieces[i].utf8));
            benchmark::DoNotOptimize(strings[i].data());
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf8_bytes);
}

void strict_utfcpp(benchmark::State& state, const Text* text) {
    std::vector<uint32_t> out(most_code_points(text) + 1);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const char* first = piece.utf8.data();
            uint32_t* end = utf8::utf8to32(first, first + piece.utf8.size(), out.data());
            benchmark::DoNotOptimize(end);
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf8_bytes);
}

// UTF-16 to code points.

void utf16_ours(benchmark::State& state, const Text* text) {
    std::vector<ustring> strings(text->pieces.size(), ustring(""));
    for (size_t i = 0; i < strings.size(); ++i) {
        const std::u16string& units = text->pieces[i].utf16;
        strings[i].assign_utf16(units.data(), static_cast<uint32_t>(units.size() * 2),
                                ustring::UTF16);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < strings.size(); ++i) {
            const std::u16string& units = text->pieces[i].utf16;
            benchmark::DoNotOptimize(strings[i].assign_utf16(
                units.data(), static_cast<uint32_t>(units.size() * 2), ustring::UTF16));
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf16_bytes);
}

// utfcpp has no direct UTF-16 to UTF-32 routine; its users go through UTF-8.
void utf16_utfcpp(benchmark::State& state, const Text* text) {
    size_t most_units = 0;
    for (const Piece& piece : text->pieces) most_units = std::max(most_units, piece.utf16.size());
    std::string middle(most_units * 3 + 1, '\0');
    std::vector<uint32_t> out(most_units + 1);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const char16_t* first = piece.utf16.data();
            char* middle_end =
                utf8::unchecked::utf16to8(first, first + piece.utf16.size(), middle.data());
            uint32_t* end = utf8::unchecked::utf8to32(middle.data(), middle_end, out.data());
            benchmark::DoNotOptimize(end);
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf16_bytes);
}

void utf16_icu(benchmark::State& state, const Text* text) {
    std::vector<UChar32> out(most_code_points(text) + 1);
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            UErrorCode error = U_ZERO_ERROR;
            int32_t written = 0;
            u_strToUTF32(out.data(), static_cast<int32_t>(out.size()), &written, piece.utf16.data(),
                         static_cast<int32_t>(piece.utf16.size()), &error);
            if (U_FAILURE(error)) state.SkipWithError("u_strToUTF32 failed");
            benchmark::DoNotOptimize(written);
        }
        benchmark::ClobberMemory();
    }
    set_bytes(state, text->utf16_bytes);
}

// Code points to a new UTF-16 array.

ustring from_code_points(const Piece& piece) {
    ustring s("");
    for (uint32_t c : piece.code_points) s.push_back(c);
    return s;
}

void to16_ours(benchmark::State& state, const Text* text) {
    std::vector<ustring> strings;
    for (const Piece& piece : text->pieces) strings.push_back(from_code_points(piece));
    for (auto _ : state) {
        for (const ustring& s : strings) {
            uint32_t bytes = 0;
            char16_t* units = s.to_utf16(&bytes, ustring::UTF16, false);
            benchmark::DoNotOptimize(units);
            delete[] units;
        }
    }
    set_bytes(state, text->utf16_bytes);
}

// As above, utfcpp goes through UTF-8 (its scratch buffer is sized once).
void to16_utfcpp(benchmark::State& state, const Text* text) {
    std::string middle(most_code_points(text) * 4 + 1, '\0');
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const std::vector<uint32_t>& cps = piece.code_points;
            auto* units = new char16_t[cps.size() * 2 + 1];
            char* middle_end = utf8::unchecked::utf32to8(cps.begin(), cps.end(), middle.data());
            char16_t* end = utf8::unchecked::utf8to16(middle.data(), middle_end, units);
            *end = 0;
            benchmark::DoNotOptimize(units);
            delete[] units;
        }
    }
    set_bytes(state, text->utf16_bytes);
}

void to16_icu(benchmark::State& state, const Text* text) {
    for (auto _ : state) {
        for (const Piece& piece : text->pieces) {
            const auto* cps = reinterpret_cast<const UChar32*>(piece.code_points.data());
            const auto count = static_cast<int32_t>(piece.code_points.size());
            const int32_t capacity = count * 2 + 1;
            auto* units = new UChar[capacity];
            UErrorCode error = U_ZERO_ERROR;
            int32_t written = 0;
            u_strFromUTF32(units, capacity, &written, cps, count, &error);
            if (U_FAILURE(error)) state.SkipWithError("u_strFromUTF32 failed");
            benchmark::DoNotOptimize(units);
            delete[] units;
        }
    }
    set_bytes(state, text->utf16_bytes);
}

// The cached wide text: a hit costs the same whatever the length.
void wide_hit_ours(benchmark::State& state, const Text* text) {
    ustring s(text->pieces.front().utf8.c_str());
    s.wide_c_str();
    for (auto _ : state) benchmark::DoNotOptimize(s.wide_c_str());
}

const bench_inputs::Row kRows[] = {
    {"utf8_to_cp", "ours", utf8_ours},        {"utf8_to_cp", "utfcpp", utf8_utfcpp},
    {"utf8_to_cp", "icu", utf8_icu},          {"utf8_range", "ours", utf8_range_ours},
    {"utf16_to_cp", "ours", utf16_ours},      {"utf16_to_cp", "utfcpp", utf16_utfcpp},
    {"utf16_to_cp", "icu", utf16_icu},        {"cp_to_utf16", "ours", to16_ours},
    {"cp_to_utf16", "utfcpp", to16_utfcpp},   {"cp_to_utf16", "icu", to16_icu},
    {"utf8_strict", "ours", strict_ours},     {"utf8_strict", "lenient", utf8_ours},
    {"utf8_strict", "utfcpp", strict_utfcpp}, {"utf8_strict", "icu", utf8_icu},
};
const bool registered = [] {
    bench_inputs::register_rows(kRows);
    for (const Text& text : bench_inputs::texts()) {
        if (text.name != "ascii_1k" && text.name != "ascii_1m") continue;
        const std::string name = "wide_c_str_hit/" + text.name + "/ours";
        benchmark::RegisterBenchmark(name.c_str(), wide_hit_ours, &text);
    }
    return true;
}();

}  // namespace
