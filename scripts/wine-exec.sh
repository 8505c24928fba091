#!/usr/bin/env bash
# Runs one Windows program under Wine; CTest's emulator for the cross builds.
# The prefix architecture is TARN_WINEARCH when set, else the one the
# program needs (win32 or win64).
# Uses the prefix named by TARN_WINEPREFIX when it is set (scripts/test.sh
# makes one per test run), else a fresh private prefix removed afterwards.
# Exits with the program's status, or 77 when this machine cannot run it.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
export TARN_WINEARCH=${TARN_WINEARCH:-$(tarn_wine_arch_of "$1")}

# Runs the program, and runs it again, up to three times in all, when Wine
# itself failed to reach its server ("wine client error:..." on stderr, a
# line Wine writes and no program of ours does): that failure says nothing
# of the program, which may not have started at all. Its stderr is shown
# after it ends.
run_program() {
  local errors attempt status
  errors=$(mktemp "${TMPDIR:-/tmp}/tarn-wine-stderr.XXXXXX") || return 1
  for attempt in 1 2 3; do
    tarn_wine "$@" 2>"$errors"
    status=$?
    cat "$errors" >&2
    grep -q '^wine client error' "$errors" || break
    echo "wine-exec: Wine lost its server (attempt $attempt of 3, status $status)" >&2
  done
  rm -f -- "$errors"
  return "$status"
}

if [ -n "${TARN_WINEPREFIX:-}" ]; then
  tarn_wine_environment
  export WINEPREFIX=$TARN_WINEPREFIX
  run_program "$@"
  exit $?
fi

tarn_wine_prefix_new || exit $?
trap tarn_wine_prefix_remove EXIT
run_program "$@"
status=$?
wineserver -w
exit "$status"
