# What the end-to-end scripts of the tool share: the failure count, the
# three keys the tool removes, the settings file it removes, and the
# snapshot that shows whether objects outside the user's folders changed.
# Sourced, not run:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
#
# A scenario sets `scenario`; `fail` reports against it and counts; the
# script ends with `finish`.

failures=0
scenario=""

fail() {
  echo "FAIL [$scenario]: $*" >&2
  failures=$((failures + 1))
}

# Exits with 1 when a check failed, else says that all passed.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all scenarios passed"
}

# The three "Preferences" keys below the classes root, in the order the
# tool removes them, with "/" between names; a script that needs another
# separator replaces it (`"${key_paths[@]//\//\\}"`).
key_paths=("Software/Belmarch/1.0/Preferences" "Software/Orvik/1.0/Preferences"
           "Software/Quillmoor/2.0/Preferences")

# The folder of the settings file below the local application-data folder.
settings_folder_name=com.quillmoor.tarn

# make_settings FOLDER KIND [LINE_END]: the settings folder FOLDER made
# afresh, holding "params.dat" as KIND: a read-only file (its line ends
# with LINE_END, by default "\n"), an empty folder, a folder with an entry,
# or nothing.
make_settings() {
  local settings=$1 line_end=${3:-$'\n'}
  rm -rf -- "$settings"
  mkdir -p "$settings"
  case $2 in
    file) printf 'volume=7%s' "$line_end" >"$settings/params.dat"; chmod a-w "$settings/params.dat" ;;
    empty-folder) mkdir "$settings/params.dat" ;;
    full-folder) mkdir "$settings/params.dat"; printf x >"$settings/params.dat/entry" ;;
    none) ;;
    *) fail "make_settings: unknown kind '$2'" ;;
  esac
}

# snapshot DIR: every object below DIR with its kind, mode, size, link
# target and content digest; what must not change when the tool is
# steered at it.
snapshot() {
  (cd "$1" && find . -printf '%p %y %m %s %l\n' | sort &&
     find . -type f -exec md5sum {} + | sort -k2)
}
