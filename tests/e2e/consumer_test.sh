#!/usr/bin/env bash
# Builds tests/consumer, a small program of another project that uses the
# Ko libraries, the ways such a project takes them, and runs it:
#
#   consumer_test.sh package BUILD_DIR [TOOLCHAIN_FILE]
#       `cmake --install BUILD_DIR` into a temporary prefix; checks what is
#       installed there; the consumer finds the package Ko in it (cross
#       built with TOOLCHAIN_FILE and run under Wine when one is given,
#       else natively, where it is also built once through pkg-config, and
#       a request for a component the package lacks must fail and name it).
#       Natively the consumer also links the archives into a shared
#       library of its own and loads it.
#   consumer_test.sh subdirectory SOURCE_DIR
#       the consumer takes the source tree in with add_subdirectory.
#   consumer_test.sh debian BUILD_DIR
#       `cpack -G DEB` in BUILD_DIR makes libko-dev; its contents are
#       checked; as root, it is installed with dpkg -i, the consumer is
#       built against /usr through CMake and pkg-config, and the package is
#       removed again. Not root: that part is skipped (exit 77) and said so.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
consumer_source=$here/../consumer
mode=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tarn-consumer.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

fail() {
  echo "FAIL [$mode]: $*" >&2
  exit 1
}

# run_logged WHAT COMMAND...: runs the command quietly; shows its output
# when it fails.
run_logged() {
  local what=$1 log=$work/log
  shift
  "$@" >"$log" 2>&1 || { cat "$log" >&2; fail "$what"; }
}

# build_consumer BUILD CMAKE_ARGS...: configures and builds the consumer.
build_consumer() {
  local build=$1
  shift
  run_logged "configuring the consumer" cmake -S "$consumer_source" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release "$@"
  cp "$work/log" "$build/configure.log"
  run_logged "building the consumer" cmake --build "$build" --target ko_consumer
}

# expect_found_in BUILD FOLDER: the consumer's configuration took the
# package Ko from FOLDER.
expect_found_in() {
  grep "^-- Ko " "$1/configure.log" | grep -q -F -- " found in $2" ||
    { cat "$1/configure.log" >&2; fail "the package Ko was not found in $2"; }
}

# run_consumer PROGRAM [RUNNER...]: runs it; it must say that it works.
run_consumer() {
  local program=$1 output
  shift
  output=$("$@" "$program" 2>&1) || {
    local status=$?
    echo "$output" >&2
    [ "$status" -eq 77 ] && exit 77  # Wine cannot run a 32-bit program here
    fail "$program ended with $status"
  }
  grep -q '^consumer: the Ko libraries work' <<<"$output" || fail "$program said: $output"
  echo "$output"
}

# expect_installed PREFIX EXECUTABLE_SUFFIX: the files a developer needs
# are there, and no internal header.
expect_installed() {
  local prefix=$1 exe=$2 file
  for file in "bin/tarn-cleanup$exe" lib/libko_errors.a lib/libko_ustring.a lib/libko_pathutils.a \
              include/errors/KoException.h include/ustring/ustring.h include/pathutils/KoPathUtils.h \
              lib/cmake/Ko/KoConfig.cmake lib/cmake/Ko/KoConfigVersion.cmake lib/cmake/Ko/KoTargets.cmake \
              lib/pkgconfig/ko-errors.pc lib/pkgconfig/ko-ustring.pc lib/pkgconfig/ko-pathutils.pc; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
  done
  if find "$prefix" -path '*/internal/*' | grep -q .; then
    fail "an internal header is installed: $(find "$prefix" -path '*/internal/*' | head -n 1)"
  fi
}

# build_with_pkg_config OUTPUT: the consumer compiled by hand with the flags
# that pkg-config gives for the libraries it uses; they name the prefix
# plainly, never through the folder of the pkg-config file.
build_with_pkg_config() {
  local flags
  flags=$(pkg-config --cflags --libs ko-pathutils ko-ustring) || fail "pkg-config knows no ko-pathutils"
  [ "$mode" != debian ] || ! grep -q 'pkgconfig/\.\.' <<<"$flags" || fail "pkg-config gives unclean flags: $flags"
  # shellcheck disable=SC2086  # the flags are words
  run_logged "building the consumer with pkg-config" \
    c++ -std=c++17 -o "$1" "$consumer_source/main.cpp" $flags
}

package() {
  local build_dir=$1 toolchain=${2:-} prefix=$work/prefix
  run_logged "cmake --install" cmake --install "$build_dir" --prefix "$prefix"
  if [ -n "$toolchain" ]; then
    expect_installed "$prefix" .exe
    # A cross build finds packages only below its root path or its staging
    # prefix: the prefix here is the staging prefix.
    build_consumer "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_STAGING_PREFIX="$prefix"
    expect_found_in "$work/build" "$prefix/lib/cmake/Ko"
    run_consumer "$work/build/ko_consumer.exe" bash "$here/../../scripts/wine-exec.sh"
  else
    expect_installed "$prefix" ""
    build_consumer "$work/build" -DCMAKE_PREFIX_PATH="$prefix"
    expect_found_in "$work/build" "$prefix/lib/cmake/Ko"
    run_consumer "$work/build/ko_consumer"
    PKG_CONFIG_PATH=$prefix/lib/pkgconfig build_with_pkg_config "$work/pkg-config-consumer"
    run_consumer "$work/pkg-config-consumer"
    expect_missing_component_named "$prefix"
  fi
}

# expect_missing_component_named PREFIX: find_package(Ko COMPONENTS ...)
# with a name the package lacks fails, and says which.
expect_missing_component_named() {
  local project=$work/missing-component
  mkdir -p "$project"
  cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(missing_component LANGUAGES CXX)
find_package(Ko REQUIRED CONFIG COMPONENTS ustring Strings)
CMAKE
  if cmake -S "$project" -B "$project/build" -DCMAKE_PREFIX_PATH="$1" >"$project/log" 2>&1; then
    fail "find_package(Ko) took a component it does not have"
  fi
  grep -q 'no component: Strings' "$project/log" ||
    { cat "$project/log" >&2; fail "find_package(Ko) did not name the missing component"; }
}

subdirectory() {
  build_consumer "$work/build" -DKO_SOURCE_DIR="$(realpath "$1")"
  run_consumer "$work/build/ko_consumer"
}

debian() {
  local build_dir=$1 deb contents file
  run_logged "cpack -G DEB" cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$work/package"
  deb=$(find "$work/package" -maxdepth 1 -name 'libko-dev_*.deb')
  [ -n "$deb" ] || fail "no libko-dev package made"
  echo "made ${deb##*/}"
  contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
  for file in ./usr/include/errors/KoException.h ./usr/include/ustring/ustring.h \
              ./usr/include/pathutils/KoPathUtils.h ./usr/lib/libko_pathutils.a ./usr/lib/libko_ustring.a \
              ./usr/lib/libko_errors.a ./usr/lib/cmake/Ko/KoConfig.cmake ./usr/lib/pkgconfig/ko-pathutils.pc \
              ./usr/share/doc/Ko/LICENSE; do
    grep -qx -F "$file" <<<"$contents" || fail "$file is not in the package"
  done
  ! grep -q -e '/internal/' -e '/bin/' <<<"$contents" || fail "the package holds more than the libraries"

  if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing libko-dev with dpkg -i needs root; run the test command as root to check it" >&2
    exit 77
  fi
  if dpkg-query -W -f='${db:Status-Abbrev}' libko-dev 2>/dev/null | grep -q '^ii'; then
    echo "NOTE: libko-dev was installed already; it is replaced by this build's and removed afterwards" >&2
  fi
  run_logged "dpkg -i" dpkg -i "$deb"
  local status=0
  (
    build_consumer "$work/build"
    expect_found_in "$work/build" /usr/lib/cmake/Ko
    run_consumer "$work/build/ko_consumer"
    build_with_pkg_config "$work/pkg-config-consumer"
    run_consumer "$work/pkg-config-consumer"
  ) || status=$?
  run_logged "dpkg -r" dpkg -r libko-dev
  return "$status"
}

case $mode in
  package | subdirectory | debian) "$mode" "${@:2}" ;;
  *) echo "usage: consumer_test.sh package|subdirectory|debian DIR [TOOLCHAIN_FILE]" >&2; exit 2 ;;
esac
echo "consumer test ($mode) passed"
