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

reg_files=$(mktemp -d "${TMPDIR:-/tmp}/tarn-wow64.XXXXXX")
trap 'tarn_wine_prefix_remove; rm -rf -- "$reg_files"' EXIT
tarn_wine_prefix_new || exit 1
[ -d "$WINEPREFIX/drive_c/windows/syswow64" ] || { echo "FAIL: the prefix is not a 64-bit one" >&2; exit 1; }
loader32=${TARN_WINE_LOADER%64}
[ -x "$loader32" ] || { echo "FAIL: no 32-bit Wine loader beside $TARN_WINE_LOADER" >&2; exit 1; }
if ! "$loader32" --version >/dev/null 2>&1; then
  echo "wine: this machine cannot start Wine's 32-bit loader ($loader32), so the 32-bit tool cannot run under WOW64 here" >&2
  exit 77
fi

user_classes='HKEY_CURRENT_USER\Software\Classes'
machine_classes='HKEY_LOCAL_MACHINE\Software\Classes'
user_key=${keys[0]}
machine_keys=("${keys[@]:1}")

# key_lines ROOT KEY: the .reg lines of the key with a value, a sibling
# key and a value of the parent.
key_lines() {
  printf '[%s]\r\n"Volume"="7"\r\n[%s]\r\n"Kept"="1"\r\n[%s]\r\n"Installed"="1"\r\n' \
    "$1\\$2" "$1\\${2%\\*}\\Other" "$1\\${2%\\*}"
}

# expect_gone LISTING ROOT KEY WHERE: in the listing, the key went and its
# sibling and parent value stayed.
expect_gone() {
  local key=$2\\$3 parent=$2\\${3%\\*}
  ! grep -q -x -F "$key" <<<"$1" || fail "still there: $key ($4)"
  grep -q -x -F "$parent\\Other" <<<"$1" || fail "the sibling of $key went ($4)"
  grep -q -x -F "$parent|Installed" <<<"$1" || fail "the parent value of $key went ($4)"
}

# The machine's keys in both views; the user's key once, as 64-bit
# programs write it.
{ printf 'REGEDIT4\r\n'; for key in "${machine_keys[@]}"; do key_lines "$machine_classes" "$key"; done; } \
  >"$reg_files/machine.reg"
{ cat "$reg_files/machine.reg"; key_lines "$user_classes" "$user_key"; } >"$reg_files/machine-and-user.reg"
wine_reg_import "$reg_files/machine.reg" 32
wine_reg_import "$reg_files/machine-and-user.reg" 64

windows_data=$(tarn_wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
settings=$(tarn_wine winepath -u "$windows_data" 2>/dev/null)/$settings_folder_name
make_settings "$settings" file $'\r\n'
wineserver -w

wine_run_tool "$tool"

[ ! -e "$settings/params.dat" ] || fail "the read-only params.dat is still there"
[ -d "$settings" ] || fail "the settings folder went"
expect_gone "$(wine_reg_listing "$user_classes\\Software")" "$user_classes" "$user_key" "the user's classes"
view32=$(wine_reg_listing "$machine_classes\\Software" 32)
view64=$(wine_reg_listing "$machine_classes\\Software" 64)
for key in "${machine_keys[@]}"; do
  expect_gone "$view32" "$machine_classes" "$key" "the 32-bit view"
  if grep -q -x -F "$machine_classes\\$key" <<<"$view64"; then
    echo "NOTE: $machine_classes\\$key stays in the 64-bit view: Wine keeps the machine's classes" \
         "of 32-bit programs apart (Wow6432Node); Windows 7 and later share this key, and delete it"
  fi
done

finish
