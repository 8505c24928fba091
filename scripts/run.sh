#!/usr/bin/env bash
# Installs what the native build needs and is missing, builds the tool
# natively and runs it once for the current user.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh run
cmake --preset run
cmake --build --preset run
status=0
build/run/driver/tarn-cleanup || status=$?
echo "tarn-cleanup finished with exit status $status"
exit "$status"
