#!/usr/bin/env bash
# End-to-end runs of the Windows tool under Wine, each scenario in a fresh
# prefix: keys made with `wine reg add`, the settings file "params.dat"
# made in %LOCALAPPDATA%\com.quillmoor.tarn (read-only, missing, an empty or
# a full folder), the tool run with or without arguments, the keys checked
# with `wine reg query` and the order of the removals read from Wine's own
# trace of its file and registry calls; keys in the user's classes go before
# the machine's. Then traps: a Unix link planted at com.quillmoor.tarn,
# which Wine shows as an ordinary folder, leading to another folder of
# drive C; and registry links (made by MAKE_LINK.exe) planted at a key and
# above one, with and without a target. What they lead to must stay as it
# was. The folder lookup aimed out of the profile (the user's "Local
# AppData" setting set to a folder elsewhere, another profile, a missing
# folder or a share; AppData\Local a Unix link to a folder elsewhere):
# nothing there may change and nothing may be made; aimed at a folder in
# the profile, the job is done there. Every run must exit with 0 and print nothing. The prefixes are 64-bit for an x86-64 tool (or as
# TARN_WINEARCH says). Exits with 77 (a skip) when the tool is 32-bit and
# this machine cannot run 32-bit programs.
#
# The user's own Software\Classes replaced by a registry link to the
# machine's hive or to another user's: what it leads to stays. A read-only
# params.dat held open by another program (HOLD_OPEN.exe) stays read-only.
# Local AppData aimed at names that Windows' path rules rewrite: no such
# folder is made.
#
# Usage: cleanup_wine_test.sh TOOL.exe MAKE_LINK.exe HOLD_OPEN.exe
set -uo pipefail
tool=$(realpath "$1")
make_link=$(realpath "$2")
hold_open=$(realpath "$3")
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
. "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/wine_e2e_lib.sh"
export TARN_WINEARCH=${TARN_WINEARCH:-$(tarn_wine_arch_of "$tool")}

keys=("${key_paths[@]//\//\\}")

# Wine's reg has been seen to fail now and then while setting up a key;
# the setting up is tried again, and each failure is shown.
reg_add() {
  local attempt output
  for attempt in 1 2 3; do
    output=$(tarn_wine reg add "HKCR\\$1" /v "$2" /t REG_SZ /d "$3" /f 2>&1) && return 0
    echo "reg add $1 failed (attempt $attempt): $output" >&2
    wine_settle
  done
  fail "reg add $1 failed"
}
reg_exists() { tarn_wine reg query "HKCR\\$1" >/dev/null 2>&1; }

# reg_value_exists KEY NAME: KEY under HKCR holds the value NAME. A query
# that fails is tried again, as a Wine program may fail to start under
# load; a value that is gone fails every try.
reg_value_exists() {
  local attempt
  for attempt in 1 2 3; do
    tarn_wine reg query "HKCR\\$1" /v "$2" >/dev/null 2>&1 && return 0
    wine_settle
  done
  return 1
}

# reg_delete KEY: KEY (with its hive) is gone, with its subkeys, whether or
# not it was there. A Wine program that fails to start under load is tried
# again, as in reg_add.
reg_delete() {
  local attempt
  for attempt in 1 2 3; do
    tarn_wine reg delete "$1" /f >/dev/null 2>&1
    tarn_wine reg query "$1" >/dev/null 2>&1 || return 0
    echo "reg delete $1 left the key (attempt $attempt)" >&2
    wine_settle
  done
  fail "reg delete $1 failed"
}

# The three keys with a value each, and beside them a sibling key and a
# value of each parent key, which must stay.
make_keys() {
  local key
  for key in "${keys[@]}"; do
    reg_add "$key" Volume 7
    reg_add "${key%\\*}\\Other" Kept 1
    reg_add "${key%\\*}" Installed 1
  done
}

# expect_keys GONE...: the keys named by index in GONE are deleted, the
# others are there; siblings and parents stay.
expect_keys() {
  local i
  for i in 0 1 2; do
    if [[ " $* " == *" $i "* ]]; then
      ! reg_exists "${keys[$i]}" || fail "still there: ${keys[$i]}"
    else
      reg_exists "${keys[$i]}" || fail "missing: ${keys[$i]}"
    fi
    reg_value_exists "${keys[$i]%\\*}" Installed || fail "parent value gone: ${keys[$i]%\\*}"
    reg_exists "${keys[$i]%\\*}\\Other" || fail "sibling gone: ${keys[$i]%\\*}\\Other"
  done
}

# Wine's desktop process, started with the first program of a session,
# makes the local application-data folder wherever the setting points. A
# scenario that watches for made folders holds one session open from
# before it changes the setting until after the tool's run, so that only
# the tool's own doing shows; within it, nothing waits for the session to
# end. The session is a command prompt reading from a FIFO that only a
# sleep writes to (so that no Wine process inherits its writing end); the
# prompt ends when the sleep is ended.
session_input=""
open_session() {
  session_input=$WINEPREFIX/session-input
  mkfifo "$session_input"
  sleep 3600 >"$session_input" &
  session_feeder=$!
  tarn_wine cmd <"$session_input" >/dev/null 2>&1 &
  session_prompt=$!
  tarn_wine cmd /c echo >/dev/null 2>&1  # the session has started
}
close_session() {
  kill "$session_feeder"
  wait "$session_feeder" "$session_prompt"
  wineserver -w
  rm -f -- "$session_input"
  session_input=""
}
# While a session is held open its processes stay: nothing to wait for.
wine_settle() { [ -n "$session_input" ] || wineserver -w; }

# run_tool ARGS...: runs the tool in the current prefix with the checks
# every run gets.
run_tool() { wine_run_tool "$tool" "$@"; }

# Runs one scenario function in a fresh prefix.
in_fresh_prefix() {
  scenario=$1
  local status=0
  tarn_wine_prefix_new || status=$?
  [ "$status" -eq 77 ] && exit 77
  if [ "$status" -ne 0 ]; then
    fail "no Wine prefix"
    return
  fi
  "$2"
  tarn_wine_prefix_remove
}

three_keys() {
  make_keys
  run_tool
  expect_keys 0 1 2
}

arguments() {
  make_keys
  run_tool --help /? -x "two words" ""
  expect_keys 0 1 2
}

subkey() {
  make_keys
  reg_add "${keys[1]}\\Sub" Value 1
  run_tool
  expect_keys 0 2
  tarn_wine reg query "HKCR\\${keys[1]}" /v Volume >/dev/null 2>&1 || fail "a value of the kept key went"
}

missing_keys() {
  run_tool
  run_tool extra argument
}

# The Unix path of the prefix's local application-data folder.
local_app_data() {
  local windows_path
  windows_path=$(tarn_wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
  tarn_wine winepath -u "$windows_path" 2>/dev/null
}

# Runs the tool once more with Wine's traces of file and registry calls and
# checks that params.dat is handled before the three keys, in their order.
# The keys are opened one name at a time, so the brand names show where
# each key's turn comes.
expect_removal_order() {
  local trace
  trace=$(WINEDEBUG=trace+file,trace+reg tarn_wine "$tool" 2>&1 >/dev/null)
  wineserver -w
  local order
  order=$(grep -o -E 'params\.dat|L"(Belmarch|Orvik|Quillmoor)"' <<<"$trace" | tr -d 'L"' | uniq)
  local expected
  expected=$(printf '%s\n' params.dat Belmarch Orvik Quillmoor)
  [ "$order" = "$expected" ] || fail "removals in this order: $(tr '\n' ' ' <<<"$order")"
}

# Runs the tool with Wine's trace of file calls and counts the opens of
# params.dat by its name: one to tell a file from a folder, and one from
# which the grant and the deletion both work.
expect_one_open_for_grant_and_deletion() {
  local trace opens
  trace=$(WINEDEBUG=trace+file tarn_wine "$tool" 2>&1 >/dev/null)
  wineserver -w
  opens=$(grep -c -E 'trace:file:NtCreateFile .* name=L"[^"]*params\.dat"' <<<"$trace")
  [ "$opens" -eq 2 ] || fail "params.dat opened by name $opens times, not 2"
  [ ! -e "$settings/params.dat" ] || fail "the read-only params.dat is still there (traced run)"
}

settings_file() {
  settings=$(local_app_data)/$settings_folder_name
  [ -d "${settings%/*}" ] || { fail "no local application-data folder: ${settings%/*}"; return; }

  make_keys
  make_settings "$settings" file $'\r\n'
  run_tool
  [ ! -e "$settings/params.dat" ] || fail "the read-only params.dat is still there"
  [ -d "$settings" ] || fail "the settings folder went"
  expect_keys 0 1 2

  for kind in empty-folder full-folder none; do
    make_keys
    make_settings "$settings" "$kind"
    run_tool
    case $kind in
      empty-folder) [ ! -e "$settings/params.dat" ] || fail "the empty params.dat folder is still there" ;;
      full-folder) [ -e "$settings/params.dat/entry" ] || fail "the full params.dat folder lost its entry" ;;
      none) [ -z "$(ls -A "$settings")" ] || fail "the settings folder changed" ;;
    esac
    [ -d "$settings" ] || fail "the settings folder went ($kind)"
    expect_keys 0 1 2
  done

  make_keys
  make_settings "$settings" file $'\r\n'
  expect_removal_order

  make_keys
  make_settings "$settings" file $'\r\n'
  expect_one_open_for_grant_and_deletion
}

linked_settings_folder() {
  local data other before
  data=$(local_app_data)
  [ -d "$data" ] || { fail "no local application-data folder: $data"; return; }
  other=$WINEPREFIX/drive_c/other
  mkdir -p "$other/folder/params.dat"
  printf 'outside\r\n' >"$other/folder/params.dat/entry"
  printf 'outside\r\n' >"$other/params.dat"
  chmod a-w "$other/params.dat"
  rm -rf -- "$data/com.quillmoor.tarn"
  ln -s "$other" "$data/com.quillmoor.tarn"
  make_keys
  before=$(snapshot "$other")
  run_tool
  [ "$(snapshot "$other")" = "$before" ] || fail "the folder the link leads to changed"
  [ -L "$data/com.quillmoor.tarn" ] || fail "the planted link went"
  expect_keys 0 1 2
}

# ---- The trusted folder: the looked-up folder must lie in the profile ----

user_shell_folders='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'

# The Windows and the Unix path of the user's profile folder.
profile_windows() { tarn_wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r'; }
profile_unix() { tarn_wine winepath -u "$(profile_windows)" 2>/dev/null; }

# point_local_app_data PATH: the user's own setting, which any program of
# the user may change, aims the folder lookup at PATH.
point_local_app_data() {
  tarn_wine reg add "$user_shell_folders" /v 'Local AppData' /t REG_EXPAND_SZ /d "$1" /f >/dev/null 2>&1 ||
    fail "Local AppData not set to $1"
  wine_settle
}

# plant_settings DIR: a read-only com.quillmoor.tarn\params.dat in DIR.
plant_settings() {
  mkdir -p "$1/com.quillmoor.tarn"
  printf 'not yours\r\n' >"$1/com.quillmoor.tarn/params.dat"
  chmod a-w "$1/com.quillmoor.tarn/params.dat"
}

# expect_left_alone DIR WINDOWS_PATH: with the lookup aimed at WINDOWS_PATH,
# which holds a read-only params.dat, the tool changes nothing in DIR and
# still deletes the keys.
expect_left_alone() {
  local before
  plant_settings "$1"
  point_local_app_data "$2"
  make_keys
  before=$(snapshot "$1")
  run_tool
  [ "$(snapshot "$1")" = "$before" ] || fail "$2 changed"
  expect_keys 0 1 2
}

redirected_outside_the_profile() {
  expect_left_alone "$WINEPREFIX/drive_c/victimdir" 'C:\victimdir'
}

redirected_to_another_profile() {
  expect_left_alone "$WINEPREFIX/drive_c/users/other/AppData/Local" 'C:\users\other\AppData\Local'
}

# expect_nothing_made WINDOWS_PATH UNIX_PATH: with the lookup aimed at a
# missing WINDOWS_PATH, nothing is made at UNIX_PATH (or elsewhere on
# drive C), and the keys still go.
expect_nothing_made() {
  local before
  make_keys
  open_session
  point_local_app_data "$1"
  before=$(ls -A "$WINEPREFIX/drive_c")
  run_tool
  close_session
  [ ! -e "$2" ] || fail "the tool made $2"
  [ "$(ls -A "$WINEPREFIX/drive_c")" = "$before" ] || fail "drive C changed: $(ls -A "$WINEPREFIX/drive_c" | tr '\n' ' ')"
  expect_keys 0 1 2
}

redirected_to_a_missing_folder() {
  expect_nothing_made 'C:\made_by_tool\deep' "$WINEPREFIX/drive_c/made_by_tool"
}

redirected_to_a_share() {
  expect_nothing_made '\\tarn-no-such-server\share\data' "$WINEPREFIX/drive_c/tarn-no-such-server"
}

# The profile's own AppData\Local is a Unix link, which Wine shows as a
# folder, to a folder outside the profile.
linked_local_app_data() {
  local profile other before
  profile=$(profile_unix)
  [ -d "$profile/AppData" ] || { fail "no profile folder: $profile"; return; }
  other=$WINEPREFIX/drive_c/other_local
  plant_settings "$other"
  make_keys
  rm -rf -- "$profile/AppData/Local"
  ln -s "$other" "$profile/AppData/Local"
  before=$(snapshot "$other/com.quillmoor.tarn")
  run_tool
  [ "$(snapshot "$other/com.quillmoor.tarn")" = "$before" ] || fail "the folder the link leads to changed"
  [ -L "$profile/AppData/Local" ] || fail "the planted link went"
  expect_keys 0 1 2
}

# A folder in the profile is trusted wherever the setting puts it: the
# job is done there, and a missing one is made.
redirected_inside_the_profile() {
  local profile
  profile=$(profile_unix)
  [ -d "$profile" ] || { fail "no profile folder: $profile"; return; }
  plant_settings "$profile/Game Data"
  point_local_app_data "$(profile_windows)\Game Data"
  make_keys
  run_tool
  [ ! -e "$profile/Game Data/com.quillmoor.tarn/params.dat" ] || fail "params.dat in the profile is still there"
  [ -d "$profile/Game Data/com.quillmoor.tarn" ] || fail "the settings folder went"
  expect_keys 0 1 2

  point_local_app_data "$(profile_windows)\New\Deeper"
  make_keys
  run_tool
  [ -d "$profile/New/Deeper" ] || fail "the missing folder in the profile was not made"
  [ -z "$(ls -A "$profile/New/Deeper")" ] || fail "more than the folder was made"
  expect_keys 0 1 2
}

# make_keys_but_first: the second and third keys as make_keys makes them,
# and only the parent and sibling of the first.
make_keys_but_first() {
  local key
  reg_add "${keys[0]%\\*}" Installed 1
  reg_add "${keys[0]%\\*}\\Other" Kept 1
  for key in "${keys[1]}" "${keys[2]}"; do
    reg_add "$key" Volume 7
    reg_add "${key%\\*}\\Other" Kept 1
    reg_add "${key%\\*}" Installed 1
  done
}

plant_registry_link() {
  local attempt
  for attempt in 1 2 3; do
    if tarn_wine "$make_link" "$@"; then
      wineserver -w
      return 0
    fi
    echo "no registry link made at $1 (attempt $attempt)" >&2
    wine_settle
  done
  fail "no registry link made at $1"
}

target_stays() {
  tarn_wine reg query "HKCR\\$1" /v Kept >/dev/null 2>&1 || fail "the key the link leads to went: $1"
}

registry_links() {
  local target='Software\Victim\Target' native='\Registry\Machine\Software\Classes'
  reg_add "$target" Kept 1
  make_keys_but_first
  plant_registry_link "${keys[0]}" "$native\\$target"
  tarn_wine reg query "HKCR\\${keys[0]}" /v Kept >/dev/null 2>&1 || fail "the planted link does not lead to its target"
  run_tool
  target_stays "$target"
  expect_keys 1 2  # the first is still there: the link, leading to its target

  # A link that says nowhere to lead is still a link: at most it goes itself.
  make_keys
  reg_add 'Software\Victim2\Target' Kept 1
  reg_delete "HKCR\\${keys[1]}"
  plant_registry_link "${keys[1]}"
  run_tool
  target_stays 'Software\Victim2\Target'
  ! reg_exists "${keys[2]}" || fail "still there: ${keys[2]}"

  # A link above the key: Software\Orvik leads to a tree that holds
  # 1.0\Preferences.
  reg_add 'Software\Victim3\1.0\Preferences' Kept 1
  reg_delete 'HKCR\Software\Orvik'
  plant_registry_link 'Software\Orvik' "$native\\Software\\Victim3"
  tarn_wine reg query "HKCR\\${keys[1]}" /v Kept >/dev/null 2>&1 || fail "the planted link does not lead to its target"
  run_tool
  target_stays 'Software\Victim3\1.0\Preferences'
}

# The user's classes stand over the machine's: the key goes from the user's
# classes when it is there, and the machine's then stays.
user_classes() {
  make_keys
  local i
  for i in 0 1 2; do
    tarn_wine reg add "HKCU\\Software\\Classes\\${keys[$i]}" /v User /t REG_SZ /d 1 /f >/dev/null 2>&1 ||
      fail "reg add HKCU classes ${keys[$i]} failed"
  done
  run_tool
  for i in 0 1 2; do
    ! tarn_wine reg query "HKCU\\Software\\Classes\\${keys[$i]}" >/dev/null 2>&1 || fail "the user's ${keys[$i]} stayed"
  done
  expect_keys
  run_tool
  expect_keys 0 1 2
}

# relinked_user_classes TARGET VICTIM: the user's Software\Classes is a
# registry link to TARGET, a hive's native path, whose key VICTIM (the
# same key as Wine's reg names it) holds the first key: it stays.
relinked_user_classes() {
  local victim="$2\\${keys[0]}"
  tarn_wine reg add "$victim" /v Kept /t REG_SZ /d 1 /f >/dev/null 2>&1 || fail "reg add $victim failed"
  reg_delete 'HKCU\Software\Classes'
  plant_registry_link 'HKCU\Software\Classes' "$1"
  tarn_wine reg query "HKCU\\Software\\Classes\\${keys[0]}" /v Kept >/dev/null 2>&1 ||
    fail "the planted link does not lead to $1"
  run_tool
  tarn_wine reg query "$victim" /v Kept >/dev/null 2>&1 || fail "the key the link leads to went: $victim"
}
user_classes_link_to_the_machine() { relinked_user_classes '\Registry\Machine' 'HKLM'; }
user_classes_link_to_the_default_user() { relinked_user_classes '\Registry\User\.Default' 'HKU\.Default'; }

# A read-only params.dat that another program holds open, sharing reading
# only, cannot be deleted: it stays, and stays read-only.
held_open_settings_file() {
  local settings holder ready
  settings=$(local_app_data)/$settings_folder_name
  make_settings "$settings" file
  make_keys  # before the holder starts: nothing may wait for the prefix's end while it runs
  ready=$WINEPREFIX/drive_c/holding
  tarn_wine "$hold_open" "$(tarn_wine winepath -w "$settings/params.dat" 2>/dev/null | tr -d '\r')" \
    'C:\holding' >/dev/null 2>&1 &
  holder=$!
  session_input=held  # the holder keeps the session open: nothing waits for its end
  for _ in $(seq 300); do
    [ -e "$ready" ] && break
    sleep 0.1
  done
  [ -e "$ready" ] || fail "params.dat is not held open"
  local before
  before=$(stat -c '%a %s' "$settings/params.dat")
  run_tool
  [ "$(stat -c '%a %s' "$settings/params.dat" 2>/dev/null)" = "$before" ] ||
    fail "params.dat changed: $(stat -c '%a %s' "$settings/params.dat" 2>&1)"
  expect_keys 0 1 2
  kill "$holder" 2>/dev/null
  wineserver -k
  wait "$holder" 2>/dev/null
  session_input=""
}

# Local AppData aimed at a name in the profile that Windows' path rules
# rewrite (a trailing dot or space): the folder is not made under that
# name, nor under the one the rules make of it.
renamed_by_path_rules() {
  local profile name
  profile=$(profile_unix)
  for name in 'Foo.' 'Bar '; do
    make_keys
    open_session
    point_local_app_data "$(profile_windows)\\$name\\Sub"
    run_tool
    close_session
    [ ! -e "$profile/$name" ] || fail "the tool made '$name'"
    [ ! -e "$profile/${name%?}/Sub" ] || fail "the tool made '${name%?}\\Sub'"
    expect_keys 0 1 2
  done
}

in_fresh_prefix "three keys" three_keys
in_fresh_prefix "the settings file and the keys" settings_file
in_fresh_prefix "command-line arguments change nothing" arguments
in_fresh_prefix "a key with a subkey stays" subkey
in_fresh_prefix "missing keys" missing_keys
in_fresh_prefix "com.quillmoor.tarn is a Unix link to another folder of drive C" linked_settings_folder
in_fresh_prefix "Local AppData set to an existing folder outside the profile" redirected_outside_the_profile
in_fresh_prefix "Local AppData set to another user's profile" redirected_to_another_profile
in_fresh_prefix "Local AppData set to a missing folder outside the profile" redirected_to_a_missing_folder
in_fresh_prefix "Local AppData set to a share" redirected_to_a_share
in_fresh_prefix "AppData\\Local is a Unix link to a folder outside the profile" linked_local_app_data
in_fresh_prefix "Local AppData set to a folder in the profile" redirected_inside_the_profile
in_fresh_prefix "registry links at and above the keys" registry_links
in_fresh_prefix "the user's classes before the machine's" user_classes
in_fresh_prefix "the user's Software\\Classes is a link to the machine's hive" user_classes_link_to_the_machine
in_fresh_prefix "the user's Software\\Classes is a link to the default user's hive" user_classes_link_to_the_default_user
in_fresh_prefix "a read-only params.dat held open by another program" held_open_settings_file
in_fresh_prefix "Local AppData set to names that the path rules rewrite" renamed_by_path_rules

finish
