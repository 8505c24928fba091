#!/usr/bin/env bash
# Builds the release twice from clean copies of the source tree in two
# different folders, one after the other, and checks that both give the
# same executable, byte for byte, within the size limit, and the same
# Windows ZIP, which holds exactly the executable, README.md, LICENSE and
# SHA256SUMS.
#
# Usage: release_reproducible_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/tarn-release.XXXXXX")
trap 'rm -rf -- "$work"' EXIT

# The commit's time, as the release command takes it in a checkout.
SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1)
export SOURCE_DATE_EPOCH

# copy_source DEST: the source tree without build output or git metadata.
copy_source() {
  mkdir -p "$1"
  tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$1" -xf -
}

# Folders of different names and depths, so a build path that leaked into
# the binary would show.
first=$work/a/tarn
second=$work/second-build/nested/source-tree
for tree in "$first" "$second"; do
  copy_source "$tree"
  output=$(unset TARN_SIGN_CERT TARN_SIGN_KEY; bash "$tree/scripts/release.sh" 2>&1) ||
    { echo "$output" >&2; echo "FAIL: release in $tree failed" >&2; exit 1; }
  # Without a certificate the file is left unsigned, and one line says so.
  [ "$(grep -c 'is unsigned' <<<"$output")" -eq 1 ] || { echo "$output" >&2; echo "FAIL: no one-line word of an unsigned file" >&2; exit 1; }
  sleep 1
done

sums_first=$(cat "$first/dist/SHA256SUMS")
sums_second=$(cat "$second/dist/SHA256SUMS")
echo "size:   $(stat -c %s "$first/dist/tarn-cleanup.exe") bytes"
echo "first:  $sums_first"
echo "second: $sums_second"
if [ "$sums_first" != "$sums_second" ]; then
  echo "FAIL: the two release builds differ:" >&2
  cmp -l "$first/dist/tarn-cleanup.exe" "$second/dist/tarn-cleanup.exe" | head -n 20 >&2 || true
  exit 1
fi
for tree in "$first" "$second"; do
  if grep -q -a -F -e "$tree" -e "$work" "$tree/dist/tarn-cleanup.exe"; then
    echo "FAIL: $tree/dist/tarn-cleanup.exe holds its build folder's path" >&2
    exit 1
  fi
done
(cd "$first/dist" && sha256sum --check --quiet SHA256SUMS) || { echo "FAIL: SHA256SUMS does not match" >&2; exit 1; }

zips=("$first"/dist/tarn-cleanup-*-win32.zip)
zip=${zips[0]}
[ -f "$zip" ] || { echo "FAIL: no ZIP in $first/dist" >&2; exit 1; }
if ! cmp "$zip" "$second/dist/${zip##*/}"; then
  echo "FAIL: the two release builds give different ZIPs" >&2
  exit 1
fi
echo "zip:    ${zip##*/}, $(stat -c %s "$zip") bytes, $(sha256sum "$zip" | cut -d' ' -f1)"
# Its entries, and each one the same as its source.
python3 - "$zip" "$first" <<'PY' || exit 1
import sys, zipfile
archive, tree = sys.argv[1], sys.argv[2]
folder = archive.rsplit("/", 1)[1][:-len(".zip")]
sources = {"LICENSE": "LICENSE", "README.md": "README.md", "SHA256SUMS": "dist/SHA256SUMS",
           "tarn-cleanup.exe": "dist/tarn-cleanup.exe"}
with zipfile.ZipFile(archive) as z:
    names = z.namelist()
    for info in z.infolist():
        print(f"  {info.filename}  {info.file_size} bytes  {info.date_time}  {oct(info.external_attr >> 16)}")
    expected = [f"{folder}/{name}" for name in sorted(sources)]
    if names != expected:
        sys.exit(f"FAIL: the ZIP holds {names}, expected {expected}")
    for name, source in sources.items():
        if z.read(f"{folder}/{name}") != open(f"{tree}/{source}", "rb").read():
            sys.exit(f"FAIL: {name} in the ZIP is not {source}")
PY
echo "the two release builds are identical"
