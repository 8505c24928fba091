# What the set-up scripts share: running as root, asking dpkg, installing
# with apt-get, and telling whether this machine runs 32-bit x86 programs.
# Sourced, not run.

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

installed() {
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]
}

apt_install() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"
}

# The dynamic loader of the i386 C library (installed with wine32) is a
# small 32-bit program that runs on its own.
runs_32bit() {
  /lib/ld-linux.so.2 --version >/dev/null 2>&1
}
