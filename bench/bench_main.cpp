// The benchmark program's entry: runs the codecs at the level the processor
// picks, or at the one named by --level=NAME or, failing that, by the
// environment variable TARN_CODEC_LEVEL (scalar, sse2, avx2 or avx512), so
// that each level can be measured in turn. The level is printed before the
// results and recorded in their context.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ustring/internal/codec/levels.h"

namespace {

// The level named on the command line (the option is removed from argv) or
// in the environment; nullptr for the processor's choice.
const char* requested_level(int& argc, char** argv) {
    constexpr const char kOption[] = "--level=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, sizeof kOption - 1) != 0) continue;
        const char* name = argv[i] + sizeof kOption - 1;
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return name;
    }
    return std::getenv("TARN_CODEC_LEVEL");
}

bool force_named_level(const char* name) {
    for (ustring_codec::Level level : ustring_codec::kLevels) {
        if (std::strcmp(name, ustring_codec::level_name(level)) == 0) {
            return ustring_codec::force_level(level);
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const char* name = requested_level(argc, argv);
    if (name != nullptr && *name != '\0' && !force_named_level(name)) {
        std::fprintf(stderr, "codec level %s: unknown or not supported by this processor\n", name);
        return 2;
    }
    const char* active = ustring_codec::level_name(ustring_codec::active_level());
    std::printf("codec level: %s (best %s)\n", active,
                ustring_codec::level_name(ustring_codec::best_level()));
    benchmark::AddCustomContext("codec_level", active);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
