#!/usr/bin/env bash
# End-to-end runs of the native tool in a clean environment with a
# temporary home: the local application-data folder it makes, the settings
# file "params.dat" that it removes (read-only, missing, an empty or a full
# folder), the three "Preferences" keys of the directory-backed classes root
# and the order in which they go, a key with a subkey, missing keys,
# command-line arguments, no HOME, a data folder named with characters
# beyond U+FFFF and one named with surrogate halves as bytes. Then traps planted where the user could
# plant them (links at any depth, a second name of an outside file, a FIFO,
# a HOME whose text means another folder than the kernel reads, a key whose
# removal is bound to fail): the objects outside must be exactly as before.
# Every run must exit with 0 and print nothing.
#
# Usage: cleanup_linux_test.sh TOOL
# With TARN_E2E_VALGRIND=1 one more run goes under valgrind's memcheck and
# must show no error and no leak.
set -uo pipefail
tool=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tarn-e2e.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
. "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

expect_present() { [ -e "$1" ] || fail "missing: ${1#"$work"/}"; }
expect_absent() { [ ! -e "$1" ] && [ ! -L "$1" ] || fail "still there: ${1#"$work"/}"; }

keys=("${key_paths[@]}")

# make_store STORE: the three keys with two values each, and beside them a
# sibling key and a value of each parent key, which must stay.
make_store() {
  local store=$1/registry/HKEY_CLASSES_ROOT key
  for key in "${keys[@]}"; do
    mkdir -p "$store/$key" "$store/${key%/*}/Other"
    printf 7 >"$store/$key/Volume"
    printf 'C:\\Games' >"$store/$key/Folder"
    printf 1 >"$store/${key%/*}/Other/Kept"
    printf 1 >"$store/${key%/*}/Installed"
  done
}

# expect_store STORE GONE...: the keys named by index in GONE are deleted,
# the others are there with their values; siblings and parents stay.
expect_store() {
  local store=$1/registry/HKEY_CLASSES_ROOT i
  shift
  for i in 0 1 2; do
    if [[ " $* " == *" $i "* ]]; then
      expect_absent "$store/${keys[$i]}"
    else
      expect_present "$store/${keys[$i]}/Volume"
    fi
    expect_present "$store/${keys[$i]%/*}/Installed"
    expect_present "$store/${keys[$i]%/*}/Other/Kept"
  done
}

# run_tool DIR [VAR=value...] [-- ARGS...]: runs the tool from the empty
# folder DIR/cwd with only the given variables set, under strace so that
# the removal of key folders is recorded in DIR/trace. Checks status and
# output, and that nothing was made in the current folder. The tool runs
# as the user that `as_user` names (setpriv arguments; empty: this user)
# and must end within 60 s.
as_user=()
run_tool() {
  local dir=$1 vars=() status
  shift
  # Sanitizer settings of the test run reach the tool.
  [ -n "${ASAN_OPTIONS:-}" ] && vars+=("ASAN_OPTIONS=$ASAN_OPTIONS")
  while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  mkdir -p "$dir/cwd"
  (cd "$dir/cwd" && timeout 60 strace -f -qq -y -e trace=unlink,unlinkat,rmdir -o "$dir/trace" \
     ${as_user[@]+"${as_user[@]}"} env -i "${vars[@]}" "$tool" "$@" >"$dir/stdout" 2>"$dir/stderr")
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ ! -s "$dir/stdout" ] || fail "wrote to stdout: $(head -c 200 "$dir/stdout")"
  [ ! -s "$dir/stderr" ] || fail "wrote to stderr: $(head -c 200 "$dir/stderr")"
  [ -z "$(ls -A "$dir/cwd")" ] || fail "made something in the current folder: $(ls -A "$dir/cwd")"
}

# The folders of the keys whose folders were removed, in removal order. A
# key's folder is renamed aside in its parent before it goes.
removed_keys() {
  sed -n 's/^[0-9]* *unlinkat([0-9]*<\(.*\)>, "\([^"]*\)\.tarn-removing\.[0-9]*", AT_REMOVEDIR) = 0$/\1\/\2/p' \
    "$1/trace"
}

scenario="three keys, in order"
dir=$work/ordered
make_store "$dir/home/.config"
run_tool "$dir" HOME="$dir/home"
expect_store "$dir/home/.config" 0 1 2
store=$(realpath "$dir/home/.config/registry/HKEY_CLASSES_ROOT")
expected=$(printf "$store/%s\n" "${keys[@]}")
[ "$(removed_keys "$dir")" = "$expected" ] || fail "keys removed in this order: $(removed_keys "$dir")"
for made in .local .local/share; do
  [ "$(stat -c %a "$dir/home/$made")" = 700 ] || fail "$made not made with mode 0700"
done

# The settings folder in the local application-data folder of the home $1.
settings_of() { echo "$1/.local/share/$settings_folder_name"; }

# The position in the trace of the first removal whose line matches $2.
trace_line() { grep -n -m1 -e "$2" "$1/trace" | cut -d: -f1; }

for kind in file empty-folder; do
  scenario="read-only params.dat as $kind is removed, then the keys"
  dir=$work/settings-$kind
  make_store "$dir/home/.config"
  make_settings "$(settings_of "$dir/home")" "$kind"
  run_tool "$dir" HOME="$dir/home"
  settings=$(settings_of "$dir/home")
  expect_absent "$settings/params.dat"
  expect_present "$settings"
  expect_store "$dir/home/.config" 0 1 2
  file_line=$(trace_line "$dir" 'params.dat')
  key_line=$(trace_line "$dir" 'Preferences')
  [ -n "$file_line" ] && [ -n "$key_line" ] && [ "$file_line" -lt "$key_line" ] ||
    fail "params.dat was not removed before the keys"
done

scenario="params.dat as a folder with entries stays, with its mode"
dir=$work/settings-full
make_store "$dir/home/.config"
make_settings "$(settings_of "$dir/home")" full-folder
chmod 0750 "$(settings_of "$dir/home")/params.dat"
run_tool "$dir" HOME="$dir/home"
expect_present "$dir/home/.local/share/com.quillmoor.tarn/params.dat/entry"
[ "$(stat -c %a "$(settings_of "$dir/home")/params.dat")" = 750 ] ||
  fail "the folder that stays was left opened up"
expect_store "$dir/home/.config" 0 1 2

scenario="no params.dat changes nothing"
dir=$work/settings-none
make_store "$dir/home/.config"
make_settings "$(settings_of "$dir/home")" none
run_tool "$dir" HOME="$dir/home"
[ -z "$(ls -A "$dir/home/.local/share/com.quillmoor.tarn")" ] || fail "the settings folder changed"
expect_store "$dir/home/.config" 0 1 2

scenario="command-line arguments change nothing"
dir=$work/arguments
make_store "$dir/home/.config"
run_tool "$dir" HOME="$dir/home" -- --help /? -x "two words" ""
expect_store "$dir/home/.config" 0 1 2
[ "$(cd "$dir/home" && find . | sort)" = "$(cd "$work/ordered/home" && find . | sort)" ] ||
  fail "the home differs from the run without arguments"

scenario="a key with a subkey stays"
dir=$work/subkey
make_store "$dir/home/.config"
mkdir "$dir/home/.config/registry/HKEY_CLASSES_ROOT/${keys[1]}/Sub"
run_tool "$dir" HOME="$dir/home"
expect_store "$dir/home/.config" 0 2
expect_present "$dir/home/.config/registry/HKEY_CLASSES_ROOT/${keys[1]}/Folder"

scenario="missing keys"
dir=$work/missing
mkdir -p "$dir/home"
run_tool "$dir" HOME="$dir/home"
mkdir -p "$dir/home/.config/registry/HKEY_CLASSES_ROOT/Software/Belmarch"
run_tool "$dir" HOME="$dir/home"

scenario="XDG folders"
dir=$work/xdg
make_store "$dir/config"
make_store "$dir/home/.config"
run_tool "$dir" HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data/deep"
expect_store "$dir/config" 0 1 2
expect_store "$dir/home/.config"
expect_present "$dir/data/deep"
expect_absent "$dir/home/.local"

scenario="a data folder named with U+10000 and U+1F400: params.dat below it goes, the name with split halves stays"
dir=$work/astral
data=$dir/data-$'\xF0\x90\x80\x80'-$'\xF0\x9F\x90\x80'
split=$dir/data-$'\xED\xA0\x80\xED\xB0\x80'-$'\xED\xA0\xBD\xED\xB0\x80'
make_store "$dir/home/.config"
for folder in "$data" "$split"; do mkdir -p "$folder/com.quillmoor.tarn"; printf x >"$folder/com.quillmoor.tarn/params.dat"; done
run_tool "$dir" HOME="$dir/home" XDG_DATA_HOME="$data"
expect_absent "$data/com.quillmoor.tarn/params.dat"
expect_present "$split/com.quillmoor.tarn/params.dat"
expect_store "$dir/home/.config" 0 1 2

# Text goes from the environment's bytes to code points, to the UTF-16 of
# the services and back: names that cannot make that trip unchanged are
# left alone, and so is whatever the changed name would reach.
halves_scenario() {
  scenario=$1
  dir=$work/$2
  local data=$dir/data-$3 rewritten=$dir/data-$4 before
  make_store "$dir/home/.config"
  mkdir -p "$data/com.quillmoor.tarn" "$rewritten"
  printf x >"$data/com.quillmoor.tarn/params.dat"
  printf y >"$rewritten/params.dat"
  mkdir -p "$rewritten/com.quillmoor.tarn"
  printf z >"$rewritten/com.quillmoor.tarn/params.dat"
  before=$(snapshot "$data" && snapshot "$rewritten")
  run_tool "$dir" HOME="$dir/home" XDG_DATA_HOME="$data"
  [ "$(snapshot "$data" && snapshot "$rewritten")" = "$before" ] || fail "a data folder changed"
  expect_store "$dir/home/.config" 0 1 2
}
halves_scenario "a data folder named with a pair's halves as bytes: neither it nor the folder of the paired character changes" \
  halves $'\xED\xA0\xBD\xED\xB8\x80' $'\xF0\x9F\x98\x80'
halves_scenario "a data folder ending in a lone high half: neither it nor the name the half and a separator would pair into changes" \
  lone-high $'\xED\xA0\x80' $'\xF0\x90\x81\x9C'com.quillmoor.tarn

scenario="no HOME"
dir=$work/nohome
make_store "$dir/config"
run_tool "$dir" XDG_CONFIG_HOME="$dir/config"
expect_store "$dir/config" 0 1 2

# ---- traps ----
# make_outside DIR: objects outside the user's folders, the kind a trap
# aims at: a set-id file, a folder holding params.dat as a file and as a
# non-empty folder.
make_outside() {
  mkdir -p "$1/as-file" "$1/as-folder/params.dat"
  printf 'outside\n' >"$1/as-file/params.dat"
  chmod 0640 "$1/as-file/params.dat"
  printf 'entry\n' >"$1/as-folder/params.dat/entry"
  chmod 0700 "$1/as-folder/params.dat"
  printf 'program\n' >"$1/setid"
  chmod 06750 "$1/setid"
}

# trap_scenario NAME SETUP [CHECK]: a fresh HOME with the keys and objects
# outside; SETUP plants the trap; the tool runs; everything outside is as
# before, the keys are gone, and CHECK looks at the user's side.
trap_scenario() {
  scenario=$1
  dir=$work/trap-$2
  home=$dir/home
  settings=$(settings_of "$home")
  outside=$dir/outside
  make_store "$home/.config"
  make_outside "$outside"
  mkdir -p "$settings"
  "$2"
  local before
  before=$(snapshot "$outside")
  run_tool "$dir" HOME="$home"
  [ "$(snapshot "$outside")" = "$before" ] || fail "something outside changed: $(diff <(echo "$before") <(snapshot "$outside") | head -5)"
  expect_store "$home/.config" 0 1 2
  [ $# -lt 3 ] || "$3"
}

settings_folder_links_to_a_file() { rmdir "$settings"; ln -s "$outside/as-file" "$settings"; }
settings_folder_links_to_a_folder() { rmdir "$settings"; ln -s "$outside/as-folder" "$settings"; }
settings_file_is_a_link() { ln -s "$outside/as-file/params.dat" "$settings/params.dat"; }
settings_file_is_a_second_name() { ln "$outside/setid" "$settings/params.dat"; }
settings_file_is_a_fifo() { mkfifo -m 0600 "$settings/params.dat"; }

link_stays() { [ -L "$settings" ] || [ -L "$settings/params.dat" ] || fail "the planted link went"; }
name_goes() { expect_absent "$settings/params.dat"; expect_present "$outside/setid"; }
fifo_stays() {
  [ -p "$settings/params.dat" ] || fail "the FIFO went"
  [ "$(stat -c %a "$settings/params.dat")" = 600 ] || fail "the FIFO was opened up"
}

trap_scenario "com.quillmoor.tarn links to a folder holding params.dat as a file" \
  settings_folder_links_to_a_file link_stays
trap_scenario "com.quillmoor.tarn links to a folder holding params.dat as a full folder" \
  settings_folder_links_to_a_folder link_stays
trap_scenario "params.dat is a link: neither it nor its target is touched" settings_file_is_a_link link_stays
trap_scenario "params.dat is a second name of a set-id file: only the name goes" \
  settings_file_is_a_second_name name_goes
trap_scenario "params.dat is a FIFO: the run ends at once" settings_file_is_a_fifo fifo_stays

scenario="HOME holds .. after a link: the folder the kernel reads is cleaned, not the one the text names"
dir=$work/dotdot
mkdir -p "$dir/real/deeper" "$dir/real/home"
ln -s "$dir/real/deeper" "$dir/link"
make_store "$dir/real/home/.config"
make_settings "$(settings_of "$dir/real/home")" file
make_settings "$(settings_of "$dir")" file            # $dir/link/../ read as text is $dir
before=$(snapshot "$dir/.local")
run_tool "$dir" HOME="$dir/link/../home"
expect_absent "$dir/real/home/.local/share/com.quillmoor.tarn/params.dat"
[ "$(snapshot "$dir/.local")" = "$before" ] || fail "the folder that the text names changed"
expect_store "$dir/real/home/.config" 0 1 2

scenario="the data folder itself is a link: the job is done where it leads"
dir=$work/data-link
make_store "$dir/home/.config"
make_settings "$(settings_of "$dir/real")" file
ln -s "$dir/real/.local/share" "$dir/data"
run_tool "$dir" HOME="$dir/home" XDG_DATA_HOME="$dir/data"
expect_absent "$dir/real/.local/share/com.quillmoor.tarn/params.dat"
expect_present "$dir/real/.local/share/com.quillmoor.tarn"
expect_store "$dir/home/.config" 0 1 2

if [ "$(id -u)" -eq 0 ]; then
  # Another user, and how to run the tool as that user.
  other=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 0711 "$work"
  # A copy that the other user can reach and run: the build tree may lie
  # in a folder only root may enter (a clone in a mktemp -d folder).
  cp "$tool" "$work/tarn-cleanup"
  chmod 0755 "$work/tarn-cleanup"
  tool=$work/tarn-cleanup

  scenario="a key that cannot be removed keeps all its values (run as an unprivileged user)"
  dir=$work/unremovable
  make_store "$dir/home/.config"
  store=$dir/home/.config/registry/HKEY_CLASSES_ROOT
  chown -R nobody "$dir"
  chmod 0555 "$store/${keys[1]%/*}"
  as_user=("${other[@]}")
  run_tool "$dir" HOME="$dir/home"
  as_user=()
  expect_store "$dir/home/.config" 0 2
  for value in Volume Folder; do expect_present "$store/${keys[1]}/$value"; done
  chmod 0755 "$store/${keys[1]%/*}"

  scenario="a read-only params.dat in a settings folder made read-only keeps its mode (run as an unprivileged user)"
  dir=$work/read-only-settings
  make_store "$dir/home/.config"
  make_settings "$(settings_of "$dir/home")" file
  chown -R nobody "$dir"
  settings=$(settings_of "$dir/home")
  chmod 0444 "$settings/params.dat"
  chmod 0555 "$settings"
  as_user=("${other[@]}")
  run_tool "$dir" HOME="$dir/home"
  as_user=()
  [ "$(stat -c %a "$settings/params.dat")" = 444 ] || fail "params.dat was left opened up"
  expect_store "$dir/home/.config" 0 1 2

  # ---- run as root with the environment of another user ----
  # root_scenario NAME SETUP CHECK: a home of the other user with the keys
  # and a settings file, and a tree of root's beside it; SETUP plants what
  # the user could; the tool runs as root with that HOME (and what SETUP
  # puts in `extra`); root's tree is as before, nothing in the home
  # belongs to root, and CHECK looks at the rest.
  root_scenario() {
    scenario=$1
    dir=$work/root-$2
    home=$dir/home
    rooted=$dir/root-only
    mkdir -p "$rooted"
    chmod 0700 "$rooted"
    make_store "$rooted/config"
    make_settings "$rooted/data/$settings_folder_name" file
    chmod 0600 "$rooted/data/$settings_folder_name/params.dat"
    make_store "$home/.config"
    make_settings "$(settings_of "$home")" file
    chown -R nobody:nogroup "$home"
    extra=()
    "$2"
    local before
    before=$(snapshot "$rooted")
    run_tool "$dir" HOME="$home" ${extra[@]+"${extra[@]}"}
    [ "$(snapshot "$rooted")" = "$before" ] ||
      fail "root's tree changed: $(diff <(echo "$before") <(snapshot "$rooted") | head -5)"
    local owned
    owned=$(find "$home" -user root -printf '%P\n' | head -5)
    [ -z "$owned" ] || fail "made in the user's home as root: $owned"
    "$3"
  }
  users_side_stays() {
    expect_store "$home/.config"
    [ ! -e "$(settings_of "$home")" ] || expect_present "$(settings_of "$home")/params.dat"
  }
  local_missing() { rm -rf "$home/.local"; }
  local_links_to_root_only() { rm -rf "$home/.local"; ln -s "$rooted" "$home/.local"; chown -h nobody "$home/.local"; }
  data_through_users_link() {
    ln -s "$rooted" "$home/way"; chown -h nobody "$home/way"
    extra=(XDG_DATA_HOME="$home/way/data")
  }
  config_links_to_roots_store() {
    rm -rf "$home/.config"; ln -s "$rooted/config" "$home/.config"; chown -h nobody "$home/.config"
  }
  roots_keys_stay() { expect_store "$rooted/config"; }
  nothing_made() { expect_absent "$home/.local"; }
  nothing_in_root_only() { expect_absent "$rooted/share"; }

  root_scenario "as root, HOME of another user with .local missing: nothing is made" \
    local_missing nothing_made
  root_scenario "as root, .local the user's link to a root-only folder: nothing is made there" \
    local_links_to_root_only nothing_in_root_only
  root_scenario "as root, XDG_DATA_HOME through the user's link into root's tree: root's params.dat stays" \
    data_through_users_link users_side_stays
  root_scenario "as root, .config the user's link to root's key store: root's keys stay" \
    config_links_to_roots_store roots_keys_stay
  root_scenario "as root, the user's own home: nothing changes in it" true users_side_stays

  scenario="as that user, the same home: the job is done"
  dir=$work/root-as-user
  home=$dir/home
  make_store "$home/.config"
  make_settings "$(settings_of "$home")" file
  chown -R nobody:nogroup "$home"
  as_user=("${other[@]}")
  run_tool "$dir" HOME="$home"
  as_user=()
  expect_absent "$(settings_of "$home")/params.dat"
  expect_store "$home/.config" 0 1 2
else
  echo "NOTE: the scenarios of other users need root to switch users; not run" >&2
fi

if [ "${TARN_E2E_VALGRIND:-0}" = 1 ]; then
  scenario="memcheck: no error, no leak"
  dir=$work/memcheck
  make_store "$dir/home/.config"
  make_settings "$(settings_of "$dir/home")" file
  mkdir -p "$dir/cwd"
  (cd "$dir/cwd" && env -i HOME="$dir/home" valgrind -q --error-exitcode=99 --leak-check=full \
     --show-leak-kinds=all --errors-for-leak-kinds=all "$tool" >"$dir/stdout" 2>"$dir/stderr")
  status=$?
  [ "$status" -eq 0 ] || fail "exit status $status under valgrind: $(head -c 2000 "$dir/stderr")"
  [ ! -s "$dir/stderr" ] || fail "valgrind reported: $(head -c 2000 "$dir/stderr")"
  expect_absent "$dir/home/.local/share/com.quillmoor.tarn/params.dat"
  expect_store "$dir/home/.config" 0 1 2
fi

finish
