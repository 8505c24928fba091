#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: the
# native build, the sanitizer build, the 32-bit Windows build under Wine
# (with the release command's checks), and the 64-bit Windows test build
# under wine64; then each fuzz target for a short while.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
start=$SECONDS

bash scripts/setup.sh test
echo "==== format"
bash scripts/check_format.sh
. scripts/wine-env.sh
trap tarn_wine_prefix_remove EXIT

x86_skipped=0
say_x86_skipped() {
  cat >&2 <<'NOTE'
################################################################################
# WARNING: this machine cannot run 32-bit x86 programs, natively or under
# qemu-i386 (see the set-up output above), so NONE of the tests that run the
# shipped 32-bit build under Wine ran: CTest reports them as skipped. Only
# the 64-bit test build ran the Windows code.
################################################################################
NOTE
}

for preset in linux linux-asan windows-x86 windows-x64; do
  echo "==== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  unset TARN_WINEPREFIX TARN_WINEARCH
  case $preset in
    windows-x86) export TARN_WINEARCH=win32 ;;
    windows-x64) export TARN_WINEARCH=win64 ;;
  esac
  if [ -n "${TARN_WINEARCH:-}" ]; then
    # One Wine prefix for all the unit tests of this preset; the end-to-end
    # tests make a fresh one for each scenario themselves.
    wine_status=0
    tarn_wine_prefix_new || wine_status=$?
    if [ "$wine_status" -eq 0 ]; then
      export TARN_WINEPREFIX=$WINEPREFIX
      tarn_wine_server_keep
    elif [ "$wine_status" -eq 77 ]; then
      x86_skipped=1
      say_x86_skipped
    else
      exit 1
    fi
  fi
  # Only the 32-bit build's tests declare the skip code; any other skip or
  # status is a failure that CTest reports itself.
  ctest --preset "$preset" -j "$(nproc)"
  tarn_wine_prefix_remove
done

# A crash of any fuzz target, on its seed corpus or within its short run,
# fails the test command.
echo "==== fuzz"
bash scripts/fuzz.sh 10

[ "$x86_skipped" -eq 0 ] || say_x86_skipped
echo "==== all presets built and tested in $((SECONDS - start)) s"
