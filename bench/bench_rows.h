#pragma once

// What the codec benchmarks share beside their inputs: the byte count a row
// reports and the sizes of the peers' output buffers.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// A row of a benchmark: "<operation>/<input>/<implementation>", run on one
// input of its kind (a Text, a set of paths).
template <typename Input>
struct RowOf {
    const char* operation;
    const char* implementation;
    void (*fn)(benchmark::State&, const Input*);
};
using Row = RowOf<Text>;

// Registers every row for every input; true, for a file's registration
// constant.
template <typename Input, std::size_t kCount>
bool register_rows(const RowOf<Input> (&rows)[kCount], const std::vector<Input>& inputs) {
    for (const Input& input : inputs) {
        for (const RowOf<Input>& row : rows) {
            const std::string name =
                std::string(row.operation) + "/" + input.name + "/" + row.implementation;
            benchmark::RegisterBenchmark(name.c_str(), row.fn, &input);
        }
    }
    return true;
}

template <std::size_t kCount>
bool register_rows(const Row (&rows)[kCount]) {
    return register_rows(rows, texts());
}

}  // namespace bench_inputs
