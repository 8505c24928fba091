#!/usr/bin/env bash
# The shipped 32-bit tool where nearly every user runs it: a 64-bit Windows,
# under WOW64. In a fresh 64-bit Wine prefix: a read-only settings file
# "params.dat" in %LOCALAPPDATA%\com.quillmoor.tarn, the first key in the
# user's classes, and the second and third keys in the machine's classes
# as a 32-bit program sees them (reg /reg:32) and as a 64-bit one does
# (reg /reg:64), each with a sibling key and a value of its parent.
#
# What Windows 7 and later do, and Wine too, is checked: the settings file
# goes and its folder stays; the user's key goes; the machine's keys that
# the 32-bit tool sees go; siblings and parents stay.
#
# Where Wine differs: Wine shows a 32-bit program every key of the
# machine's classes under Wow6432Node, while Windows 7 and later share
# this part of the classes between both views. So under Wine the keys of
# the 64-bit view stay, where Windows would delete them with the others;
# what stayed there is printed, not checked.
#
# Exits with 77 (a skip) when this machine cannot start Wine's 32-bit
# loader, which runs a 32-bit program in a 64-bit prefix.
#
# Usage: wow64_wine_test.sh TOOL.exe   (a 32-bit build)
set -uo pipefail
tool=$(realpath "$1")
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
. "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/wine_e2e_lib.sh"
export TARN_WINEARCH=win64
scenario="the 32-bit tool under WOW64"
keys=("${key_paths[@]//\//\\}")

[ "$(tarn_wine_arch_of "$tool")" = win32 ] || { echo "usage: $tool is not a 32-bit program" >&2; exit 2; }

tarn_wine_prefix_new || exit 1
trap tarn_wine_prefix_remove EXIT
[ -d "$WINEPREFIX/drive_c/windows/syswow64" ] || { echo "FAIL: the prefix is not a 64-bit one" >&2; exit 1; }
loader32=${TARN_WINE_LOADER%64}
[ -x "$loader32" ] || { echo "FAIL: no 32-bit Wine loader beside $TARN_WINE_LOADER" >&2; exit 1; }
if ! "$loader32" --version >/dev/null 2>&1; then
  echo "wine: this machine cannot start Wine's 32-bit loader ($loader32), so the 32-bit tool cannot run under WOW64 here" >&2
  exit 77
fi

user_classes='HKCU\Software\Classes'
machine_classes='HKLM\Software\Classes'
user_key=${keys[0]}
machine_keys=("${keys[@]:1}")

reg_has() { tarn_wine reg query "$@" >/dev/null 2>&1; }

# make_key ROOT KEY [VIEW]: the key, a sibling and a value of the parent.
make_key() {
  wine_reg_add "$1\\$2" Volume "${3:-}"
  wine_reg_add "$1\\${2%\\*}\\Other" Kept "${3:-}"
  wine_reg_add "$1\\${2%\\*}" Installed "${3:-}"
}

# expect_gone ROOT KEY [VIEW]: the key went, its sibling and parent stayed.
expect_gone() {
  local view=${3:+/reg:$3} where="$1\\$2 ${3:+(${3}-bit view)}"
  # shellcheck disable=SC2086  # no view is no word
  ! reg_has "$1\\$2" $view || fail "still there: $where"
  reg_has "$1\\${2%\\*}\\Other" $view || fail "the sibling of $where went"
  reg_has "$1\\${2%\\*}" /v Installed $view || fail "the parent value of $where went"
}

make_key "$user_classes" "$user_key"
for key in "${machine_keys[@]}"; do
  make_key "$machine_classes" "$key" 32
  make_key "$machine_classes" "$key" 64
done

windows_data=$(tarn_wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
settings=$(tarn_wine winepath -u "$windows_data" 2>/dev/null)/$settings_folder_name
make_settings "$settings" file $'\r\n'
wineserver -w

wine_run_tool "$tool"

[ ! -e "$settings/params.dat" ] || fail "the read-only params.dat is still there"
[ -d "$settings" ] || fail "the settings folder went"
expect_gone "$user_classes" "$user_key"
for key in "${machine_keys[@]}"; do
  expect_gone "$machine_classes" "$key" 32
  if reg_has "$machine_classes\\$key" /reg:64; then
    echo "NOTE: $machine_classes\\$key stays in the 64-bit view: Wine keeps the machine's classes" \
         "of 32-bit programs apart (Wow6432Node); Windows 7 and later share this key, and delete it"
  fi
done

finish
