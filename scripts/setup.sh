#!/usr/bin/env bash
# Installs with apt-get what a purpose needs and is still missing; run it
# again and it installs nothing. Uses sudo when not root.
#
#   scripts/setup.sh [PURPOSE...]     (default: every purpose)
#
# Purposes:
#   run      build and run the native tool (scripts/run.sh)
#   test     everything the test command needs (scripts/test.sh): the
#            native tests, the Windows builds under Wine, the release
#            build and its signing check, the fuzz targets
#   release  the release build and its signing (scripts/release.sh)
#   bench    the benchmarks and their peers (scripts/bench.sh)
#
# For Wine's 32-bit loader the test purpose also makes sure that this
# machine runs 32-bit x86 programs: where they do not run, it has
# scripts/setup_qemu_i386.sh provide an emulator.
set -euo pipefail
scripts=$(dirname "${BASH_SOURCE[0]}")
. "$scripts/setup_lib.sh"

# One list per purpose.
build_packages=(cmake ninja-build g++)
unit_test_packages=(googletest python3 strace valgrind pkg-config)
windows_x86_packages=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686)
windows_x64_packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64)
wine_packages=(wine wine32:i386 wine64)
signing_packages=(osslsigncode openssl)
fuzz_packages=(clang libclang-rt-14-dev)
format_packages=(clang-format git)
bench_packages=(libbenchmark-dev libutfcpp-dev libicu-dev)

purposes=("$@")
[ "${#purposes[@]}" -gt 0 ] || purposes=(run test release bench)

packages=()
needs_wine=0
for purpose in "${purposes[@]}"; do
  case $purpose in
    run) packages+=("${build_packages[@]}") ;;
    test)
      packages+=("${build_packages[@]}" "${unit_test_packages[@]}" "${windows_x86_packages[@]}"
                 "${windows_x64_packages[@]}" "${wine_packages[@]}" "${signing_packages[@]}"
                 "${fuzz_packages[@]}" "${format_packages[@]}")
      needs_wine=1
      ;;
    release) packages+=("${build_packages[@]}" "${windows_x86_packages[@]}" "${signing_packages[@]}" python3) ;;
    bench) packages+=("${build_packages[@]}" "${bench_packages[@]}") ;;
    *) echo "setup: unknown purpose '$purpose' (run, test, release or bench)" >&2; exit 2 ;;
  esac
done
# The lists overlap; keep the first of each name.
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk '!seen[$0]++')

install_missing() {
  local missing=() package
  for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    echo "setup: all ${#packages[@]} packages for ${purposes[*]} are installed; nothing to do"
    return
  fi
  # wine32 is an i386 package.
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  echo "setup: installing ${missing[*]}"
  as_root apt-get update
  apt_install "${missing[@]}"
}

install_missing
if [ "$needs_wine" -eq 1 ]; then
  if runs_32bit || bash "$scripts/setup_qemu_i386.sh"; then
    echo "setup: 32-bit x86 programs run on this machine"
  else
    echo "setup: WARNING: this machine cannot run 32-bit x86 programs, so Wine cannot run the 32-bit build" >&2
  fi
fi
