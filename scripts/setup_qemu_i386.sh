#!/usr/bin/env bash
# Makes this machine run 32-bit x86 programs, which Wine's 32-bit loader
# needs, where the kernel cannot (its log says "32-bit emulation
# disabled"): installs QEMU's user-mode emulator qemu-i386 of version 8.1
# or later (from the distribution's backports suite when the main suite's
# is older), mounts binfmt_misc and registers the emulator there for i386
# programs. Does nothing where 32-bit programs run without an emulator.
# scripts/setup.sh runs it for the test purpose when 32-bit programs do
# not run. Exits with 1, saying why, when they cannot be made to run.
# Uses sudo when not root.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/setup_lib.sh"

binfmt_dir=/proc/sys/fs/binfmt_misc
binfmt_entry=qemu-i386
# 32-bit little-endian ELF, executable or shared object, machine i386.
i386_magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
i386_mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
i386_magic_hex=7f454c4601010100000000000000000002000300
qemu_minimum=8.1
qemu_package=qemu-user

# Prints the name of the registered binfmt_misc entry for i386 programs.
i386_entry() {
  local entry
  for entry in "$binfmt_dir"/*; do
    [ -f "$entry" ] && grep -qx "magic $i386_magic_hex" "$entry" 2>/dev/null && { echo "${entry##*/}"; return 0; }
  done
  return 1
}

qemu_i386() { command -v qemu-i386 || command -v qemu-i386-static; }

version_at_least() {  # version_at_least HAVE WANT
  [ "$(printf '%s\n%s\n' "$2" "$1" | sort -V | head -n 1)" = "$2" ]
}

qemu_version() {
  "$1" --version 2>/dev/null | sed -n 's/^qemu-i386[^0-9]*version \([0-9][0-9.]*\).*/\1/p' | head -n 1
}

candidate_version() {  # the version apt would install, without epoch
  apt-cache policy "$@" 2>/dev/null | sed -n 's/^  Candidate: \([0-9]*:\)\{0,1\}\([0-9][0-9.]*\).*/\2/p' | head -n 1
}

# Prints "URI KEYRING" of the apt source that serves the main suite of
# this release, read from the machine's own sources (deb822 or one-line).
main_suite_source() {
  local codename=$1 file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v suite="$codename" '
      function flush() {
        if (deb && has_suite && uri != "") { print uri, keyring; found = 1; exit }
        deb = 0; has_suite = 0; uri = ""; keyring = ""
      }
      /^[ \t]*$/ { flush(); next }
      /^#/ { next }
      tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
      tolower($1) == "uris:" { uri = $2 }
      tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) has_suite = 1 }
      tolower($1) == "signed-by:" { keyring = $2 }
      END { if (!found) flush() }
    ' "$file" | head -n 1 | grep . && return 0
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v suite="$codename" '
      $1 != "deb" { next }
      {
        keyring = ""; i = 2
        if ($2 ~ /^\[/) {
          for (; i <= NF; i++) {
            if ($i ~ /signed-by=/) { keyring = $i; sub(/.*signed-by=/, "", keyring); sub(/\]$/, "", keyring) }
            if ($i ~ /\]$/) { i++; break }
          }
        }
        if ($(i + 1) == suite) { print $i, keyring; exit }
      }
    ' "$file" | grep . && return 0
  done
  return 1
}

# Adds the backports suite from the same archive and keyring as the main
# suite. Returns 1 when no source for the main suite is found.
add_backports() {
  local codename=$1 uri keyring list=/etc/apt/sources.list.d/$1-backports.sources text
  if [ ! -f "$list" ] && main_suite_source "$codename-backports" >/dev/null; then
    return 0  # the machine has it already
  fi
  read -r uri keyring < <(main_suite_source "$codename") || return 1
  text="Types: deb
URIs: $uri
Suites: $codename-backports
Components: main"
  [ -z "$keyring" ] || text+=$'\n'"Signed-By: $keyring"
  if [ -f "$list" ] && [ "$(cat "$list")" = "$text" ]; then
    return 0
  fi
  echo "setup: adding $codename-backports from the archive of $codename ($list)"
  printf '%s\n' "$text" | as_root tee "$list" >/dev/null
  as_root apt-get update
}

# Installs a qemu-i386 of version $qemu_minimum or later. Prints nothing
# and returns 0 when one is there; 1 when none can be had.
ensure_qemu() {
  local qemu have codename
  qemu=$(qemu_i386) && have=$(qemu_version "$qemu") && version_at_least "$have" "$qemu_minimum" && return 0
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  local candidate
  candidate=$(candidate_version "$qemu_package")
  if [ -n "$candidate" ] && version_at_least "$candidate" "$qemu_minimum"; then
    echo "setup: installing $qemu_package $candidate"
    apt_install "$qemu_package"
  else
    # Older in the main suite (Debian 12 has 7.2, which turns Wine's
    # start-up into tens of thousands of mmap calls): take backports.
    [ -n "$codename" ] || { echo "setup: no release codename in /etc/os-release" >&2; return 1; }
    add_backports "$codename" || { echo "setup: no apt source for $codename found to take backports from" >&2; return 1; }
    candidate=$(candidate_version -t "$codename-backports" "$qemu_package")
    if [ -z "$candidate" ]; then
      as_root apt-get update
      candidate=$(candidate_version -t "$codename-backports" "$qemu_package")
    fi
    if [ -z "$candidate" ] || ! version_at_least "$candidate" "$qemu_minimum"; then
      echo "setup: $codename-backports offers $qemu_package ${candidate:-not at all}; $qemu_minimum or later is needed" >&2
      return 1
    fi
    echo "setup: installing $qemu_package $candidate from $codename-backports"
    apt_install -t "$codename-backports" "$qemu_package"
  fi
  qemu=$(qemu_i386) && have=$(qemu_version "$qemu") && version_at_least "$have" "$qemu_minimum"
}

# (Re-)registers qemu-i386 for i386 programs. The F flag makes the kernel
# open the emulator now and keep that file, so the entry is made anew
# whenever the emulator was installed since, or differs from the one
# registered.
register_qemu() {
  local qemu=$1 force=$2 entry
  if ! mountpoint -q "$binfmt_dir"; then
    as_root mount -t binfmt_misc binfmt_misc "$binfmt_dir" || {
      echo "setup: cannot mount binfmt_misc on $binfmt_dir" >&2
      return 1
    }
  fi
  if entry=$(i386_entry); then
    if [ "$force" -eq 0 ] && grep -qx "interpreter $qemu" "$binfmt_dir/$entry" &&
       grep -q '^flags:.*F' "$binfmt_dir/$entry" && runs_32bit; then
      return 0
    fi
    echo -1 | as_root tee "$binfmt_dir/$entry" >/dev/null
  fi
  echo "setup: registering $qemu for i386 programs in binfmt_misc"
  printf ':%s:M::%s:%s:%s:F\n' "$binfmt_entry" "$i386_magic" "$i386_mask" "$qemu" |
    as_root tee "$binfmt_dir/register" >/dev/null
}

# Makes 32-bit x86 programs runnable; nothing to do where they run already
# without an emulator. Returns 1, saying why, when that cannot be done.
ensure_32bit_execution() {
  if ! i386_entry >/dev/null && runs_32bit; then
    return 0
  fi
  local before qemu after
  before=$(qemu_i386 | xargs -r stat -L -c '%i %Y' 2>/dev/null || true)
  ensure_qemu || return 1
  qemu=$(qemu_i386)
  after=$(stat -L -c '%i %Y' "$qemu")
  register_qemu "$(readlink -f "$qemu")" "$([ "$before" = "$after" ] && echo 0 || echo 1)" || return 1
  if ! runs_32bit; then
    echo "setup: 32-bit programs still do not run after registering $qemu" >&2
    return 1
  fi
}

# Run as a condition, so that a failing step returns to the message that
# says why instead of ending the script through set -e.
if ensure_32bit_execution; then exit 0; else exit 1; fi
