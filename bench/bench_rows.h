#pragma once

// What the codec benchmarks share beside their inputs: the byte count a row
// reports and the sizes of the peers' output buffers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/bench_inputs.h"

namespace bench_inputs {

inline void set_bytes(benchmark::State& state, size_t bytes_per_iteration) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_per_iteration));
}

// The longest piece, in code points: the peers' output buffers hold it.
inline size_t most_code_points(const Text* text) {
    size_t most = 0;
    for (const Piece& piece : text->pieces) most = std::max(most, piece.code_points.size());
    return most;
}

// The longest piece, in UTF-16 units.
inline size_t most_units(const Text* text) {
    size_t most = 0;
    for (const Piece& piece : text->pieces) most = std::max(most, piece.utf16.size());
    return most;
}

// A row of the codec benchmarks: "<operation>/<text>/<implementation>".
struct Row {
    const char* operation;
    const char* implementation;
    void (*fn)(benchmark::State&, const Text*);
};

// Registers every row for every text; true, for a file's registration
// constant.
template <std::size_t kCount>
bool register_rows(const Row (&rows)[kCount]) {
    for (const Text& text : texts()) {
        for (const Row& row : rows) {
            const std::string name =
                std::string(row.operation) + "/" + text.name + "/" + row.implementation;
            benchmark::RegisterBenchmark(name.c_str(), row.fn, &text);
        }
    }
    return true;
}

}  // namespace bench_inputs
