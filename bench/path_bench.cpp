// Paths: KoPathUtils::Normalize and KoPathUtils::Combine with style 1
// (slash syntax, case-significant) beside std::filesystem on the same
// slash paths. Times are per path: each iteration handles the whole set.
//
// Names follow "<operation>/<input>/<implementation>" as in ustring_bench.cpp.
// Combine also normalises its result, which operator/ does not; the
// "fs_join_normal" peer does the same work as Combine with std::filesystem.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "bench/bench_rows.h"
#include "pathutils/KoPathUtils.h"
#include "ustring/ustring.h"

namespace {

namespace fs = std::filesystem;
using bench_inputs::Random;
using bench_inputs::below;

// Every "ours" row passes this same style to Normalize and Combine, so the rows differ only in the
// operation they time.
const KoPathUtils::PathStyle kSlashStyle = 1;

// The combine rows pair paths[i] with relatives[i], so both vectors must be the same length;
// path_sets fills them in step.
struct PathSet {
    std::string name;
    std::vector<std::string> paths;      // to normalise, and bases to combine
    std::vector<std::string> relatives;  // one relative path per base
};

// component draws below(rng, 12), so this table must keep exactly twelve entries.
const char* const kNames[] = {"home", "user",    "projects", "tarn", "build", "src",
                              "lib",  "include", "data",     "v1.2", "cache", "a.out"};

// A component: mostly names, sometimes "." or "..", as paths that come from
// configuration and joins carry them.
std::string component(Random& rng) {
    // Of the ten values, 0 gives ".", 1 gives "..", and the other eight a name, so about a fifth
    // of the components are dot components.
    const uint32_t r = below(rng, 10);
    if (r == 0) return ".";
    if (r == 1) return "..";
    return kNames[below(rng, 12)];
}

// Joins the components with '/', with a leading '/' when absolute and a trailing '/' one time in
// five. For example, two components "src" and ".." with absolute true give "/src/..", or
// "/src/../" with the trailing slash.
std::string make_path(Random& rng, uint32_t components, bool absolute) {
    std::string p = absolute ? "/" : "";
    for (uint32_t i = 0; i < components; ++i) {
        if (i > 0) p += '/';
        p += component(rng);
    }
    if (below(rng, 5) == 0) p += '/';
    return p;
}

const std::vector<PathSet>& path_sets() {
    // The paths are built once, on the first call, from the fixed seed 23, so every run and every
    // row sees the same paths. Adding or reordering any draw changes every path drawn after it.
    static const std::vector<PathSet> sets = [] {
        Random rng(23);
        PathSet typical{"typical", {}, {}};
        for (int i = 0; i < 64; ++i) {
            // Bases have 5 to 10 components and are absolute when below(rng, 4) is nonzero, three
            // times in four. Relatives have 1 to 3 components and are never absolute, which
            // Combine requires.
            typical.paths.push_back(make_path(rng, 5 + below(rng, 6), below(rng, 4) != 0));
            typical.relatives.push_back(make_path(rng, 1 + below(rng, 3), false));
        }
        // A single 200-component absolute base with a 3-component relative, where the cost of long
        // inputs shows rather than the cost of starting a call.
        PathSet long_path{"long200", {make_path(rng, 200, true)}, {make_path(rng, 3, false)}};
        return std::vector<PathSet>{typical, long_path};
    }();
    return sets;
}

// The conversion runs before the timed loop, so its cost is not part of any row.
std::vector<ustring> as_ustrings(const std::vector<std::string>& texts) {
    std::vector<ustring> out;
    for (const std::string& t : texts) out.emplace_back(t.c_str());
    return out;
}

std::vector<fs::path> as_fs_paths(const std::vector<std::string>& texts) {
    return std::vector<fs::path>(texts.begin(), texts.end());
}

// Reports items as iterations times the set's size, so rates are per path rather than per pass
// over the set.
void per_path(benchmark::State& state, size_t count) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void normalize_ours(benchmark::State& state, const PathSet* set) {
    const std::vector<ustring> paths = as_ustrings(set->paths);
    for (auto _ : state) {
        for (const ustring& p : paths) {
            ustring n = KoPathUtils::Normalize(p, kSlashStyle, false);
            // Keeping the result's buffer observable stops the compiler from dropping the
            // Normalize call.
            benchmark::DoNotOptimize(n.data());
        }
    }
    per_path(state, paths.size());
}

void normalize_fs(benchmark::State& state, const PathSet* set) {
    const std::vector<fs::path> paths = as_fs_paths(set->paths);
    for (auto _ : state) {
        for (const fs::path& p : paths) {
            fs::path n = p.lexically_normal();
            benchmark::DoNotOptimize(n.native().data());
        }
    }
    per_path(state, paths.size());
}

// Combine refuses absolute relative paths; the sets hold none.
void combine_ours(benchmark::State& state, const PathSet* set) {
    const std::vector<ustring> bases = as_ustrings(set->paths);
    const std::vector<ustring> relatives = as_ustrings(set->relatives);
    for (auto _ : state) {
        for (size_t i = 0; i < bases.size(); ++i) {
            ustring c = KoPathUtils::Combine(bases[i], relatives[i], kSlashStyle);
            benchmark::DoNotOptimize(c.data());
        }
    }
    per_path(state, bases.size());
}

void combine_fs_join(benchmark::State& state, const PathSet* set) {
    const std::vector<fs::path> bases = as_fs_paths(set->paths);
    const std::vector<fs::path> relatives = as_fs_paths(set->relatives);
    for (auto _ : state) {
        for (size_t i = 0; i < bases.size(); ++i) {
            fs::path c = bases[i] / relatives[i];
            benchmark::DoNotOptimize(c.native().data());
        }
    }
    per_path(state, bases.size());
}

void combine_fs_join_normal(benchmark::State& state, const PathSet* set) {
    const std::vector<fs::path> bases = as_fs_paths(set->paths);
    const std::vector<fs::path> relatives = as_fs_paths(set->relatives);
    for (auto _ : state) {
        for (size_t i = 0; i < bases.size(); ++i) {
            // Normalises the base before joining and the joined result again, so this peer does
            // the same work as Combine.
            fs::path c = (bases[i].lexically_normal() / relatives[i]).lexically_normal();
            benchmark::DoNotOptimize(c.native().data());
        }
    }
    per_path(state, bases.size());
}

const bench_inputs::RowOf<PathSet> kRows[] = {
    {"normalize", "ours", normalize_ours},
    {"normalize", "fs_lexically_normal", normalize_fs},
    {"combine", "ours", combine_ours},
    {"combine", "fs_join", combine_fs_join},
    {"combine", "fs_join_normal", combine_fs_join_normal},
};
// Registration runs during static initialisation, before main parses its options. Each row keeps a
// pointer into path_sets' static vector, which lives until the program ends.
const bool registered = bench_inputs::register_rows(kRows, path_sets());

}  // namespace
