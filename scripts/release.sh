#!/usr/bin/env bash
# Installs what is missing, then builds the shipped executable (32-bit Windows, Release, stripped) from a
# clean build folder and writes it to dist/ with a SHA256SUMS file, and
# the Windows package dist/tarn-cleanup-<version>-win32.zip: the
# executable, README.md, LICENSE and SHA256SUMS in a folder of that name.
#
#   bash scripts/release.sh
#
# Two builds of the same commit give the same bytes in any folder at any
# time: SOURCE_DATE_EPOCH is the commit's time (set it yourself outside a
# git checkout), build paths are mapped away and the PE header carries no
# link time; the ZIP's entries carry that time, a fixed mode and a fixed
# order (scripts/make_zip.py).
#
# Signing: with TARN_SIGN_CERT (the code-signing certificate, PEM, followed
# by any intermediate certificates) and TARN_SIGN_KEY (its private key, PEM)
# the executable is signed with Authenticode by osslsigncode and the
# signature verified. TARN_SIGN_KEY_PASS gives the key's passphrase when it
# has one; TARN_SIGN_CA names the trusted root certificates for the check
# (default: TARN_SIGN_CERT, right for a self-signed certificate or a file
# that holds the chain up to its root).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

size_limit=$((300 * 1024))
name=tarn-cleanup.exe

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "release: not a git checkout; set SOURCE_DATE_EPOCH to the source's commit time" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH

if { [ -n "${TARN_SIGN_CERT:-}" ] && [ -z "${TARN_SIGN_KEY:-}" ]; } ||
   { [ -z "${TARN_SIGN_CERT:-}" ] && [ -n "${TARN_SIGN_KEY:-}" ]; }; then
  echo "release: give both TARN_SIGN_CERT and TARN_SIGN_KEY to sign, or neither" >&2
  exit 1
fi

bash scripts/setup.sh release
rm -rf build/release dist
cmake --preset release >/dev/null
cmake --build --preset release

mkdir -p dist
cp build/release/driver/tarn-cleanup.exe "dist/$name"

if [ -n "${TARN_SIGN_CERT:-}" ]; then
  pass=()
  [ -z "${TARN_SIGN_KEY_PASS:-}" ] || pass=(-pass "$TARN_SIGN_KEY_PASS")
  osslsigncode sign -certs "$TARN_SIGN_CERT" -key "$TARN_SIGN_KEY" "${pass[@]}" \
    -h sha256 -n "tarn-cleanup" -in "dist/$name" -out "dist/$name.signed" >/dev/null
  mv -- "dist/$name.signed" "dist/$name"
  # Checks that the signature is there, chains to a trusted root and that
  # the file's digest matches the signed one.
  if ! verify_output=$(osslsigncode verify -CAfile "${TARN_SIGN_CA:-$TARN_SIGN_CERT}" -in "dist/$name" 2>&1); then
    echo "$verify_output" >&2
    echo "release: the signature of dist/$name does not verify" >&2
    exit 1
  fi
  echo "release: dist/$name signed with $(openssl x509 -noout -subject -in "$TARN_SIGN_CERT") and verified"
else
  echo "release: dist/$name is unsigned (set TARN_SIGN_CERT and TARN_SIGN_KEY to sign it)"
fi

size=$(stat -c %s "dist/$name")
(cd dist && sha256sum "$name" >SHA256SUMS)
echo "release: dist/$name, $size bytes; $(cat dist/SHA256SUMS)"
if [ "$size" -gt "$size_limit" ]; then
  echo "release: dist/$name is $size bytes, over the $size_limit-byte limit" >&2
  exit 1
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
package=tarn-cleanup-$version-win32
python3 scripts/make_zip.py "dist/$package.zip" "$package" "dist/$name" README.md LICENSE dist/SHA256SUMS
echo "release: dist/$package.zip, $(sha256sum "dist/$package.zip" | cut -d' ' -f1)"
