// The test program's entry for the codec tests: every test runs once at
// each instruction-set level this processor has, forced in turn, so that
// each level's kernels must give what the scalar reference gives. A level
// the processor lacks is reported as not run.

#include <cstdio>

#include <gtest/gtest.h>

#include "ustring/internal/codec/levels.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    using ustring_codec::Level;
    std::printf("codec levels: best %s\n", ustring_codec::level_name(ustring_codec::best_level()));
    int status = 0;
    for (Level level : ustring_codec::kLevels) {
        const char* name = ustring_codec::level_name(level);
        if (!ustring_codec::force_level(level)) {
            std::printf("[ level %s ] not run: this processor lacks it\n", name);
            continue;
        }
        std::printf("[ level %s ]\n", name);
        if (RUN_ALL_TESTS() != 0) {
            std::printf("[ level %s ] FAILED\n", name);
            status = 1;
        }
    }
    return status;
}
