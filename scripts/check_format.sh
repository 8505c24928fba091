#!/usr/bin/env bash
# Checks that the C++ sources follow the one style of .clang-format. The
# letter table is left as its generator writes it. Prints what would change
# and fails when anything would.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h' ':!ustring/alpha_tables.cpp')
clang-format --dry-run --Werror "${sources[@]}"
echo "format: ${#sources[@]} sources follow .clang-format"
