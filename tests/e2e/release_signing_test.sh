#!/usr/bin/env bash
# Runs the release command on a clean copy of the source tree with a
# throwaway self-signed code-signing certificate (its key under a
# passphrase), then checks that the executable in dist/ carries an
# Authenticode signature that verifies and covers the file (a changed byte
# makes it fail), that SHA256SUMS names the signed file, that its headers
# and resources still pass their check, and that it runs under Wine with
# status 0 and no output. A half-given certificate is refused.
#
# Usage: release_signing_test.sh SOURCE_DIR OBJDUMP WINDRES VERSION
set -uo pipefail
source_dir=$(realpath "$1")
objdump=$2 windres=$3 version=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/tarn-signing.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1)
export SOURCE_DATE_EPOCH
tree=$work/src
mkdir -p "$tree"
tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$tree" -xf -

export TARN_SIGN_KEY_PASS=throwaway-passphrase
openssl req -x509 -newkey rsa:2048 -days 2 -subj "/CN=tarn-cleanup throwaway test signer" \
  -addext extendedKeyUsage=codeSigning -passout env:TARN_SIGN_KEY_PASS \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null || { fail "openssl could not make a certificate"; exit 1; }

# Only one of the two: refused, nothing written.
if TARN_SIGN_CERT=$work/cert.pem bash "$tree/scripts/release.sh" >/dev/null 2>&1; then
  fail "release ran with a certificate and no key"
fi

output=$(TARN_SIGN_CERT=$work/cert.pem TARN_SIGN_KEY=$work/key.pem bash "$tree/scripts/release.sh" 2>&1) ||
  { echo "$output" >&2; fail "the signed release failed"; exit 1; }
grep -q "signed with .* and verified" <<<"$output" || fail "no word of signing in: $output"
exe=$tree/dist/tarn-cleanup.exe

verify=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$exe" 2>&1) || fail "the signature does not verify: $verify"
grep -q "Signature verification: ok" <<<"$verify" || fail "no verified signature"
current=$(sed -n 's/^Current message digest *: *//p' <<<"$verify")
calculated=$(sed -n 's/^Calculated message digest *: *//p' <<<"$verify")
[ -n "$current" ] && [ "$current" = "$calculated" ] || fail "digests differ: signed $current, file $calculated"

# One changed byte of code, and the signature no longer covers the file.
changed=$work/changed.exe
cp -- "$exe" "$changed"
printf '\xcc' | dd of="$changed" bs=1 seek=$((0x600)) conv=notrunc status=none
cmp -s "$exe" "$changed" && fail "the byte to change was already 0xCC"
if osslsigncode verify -CAfile "$work/cert.pem" -in "$changed" >/dev/null 2>&1; then
  fail "a changed file still verifies"
fi

(cd "$tree/dist" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match the signed file"
python3 "$source_dir/tests/e2e/exe_resources_test.py" "$exe" "$objdump" "$windres" "$version" ||
  fail "the signed file fails the header and resource check"

out=$(bash "$source_dir/scripts/wine-exec.sh" "$exe" 2>&1)
status=$?
if [ "$status" -eq 77 ]; then
  echo "this machine cannot run the 32-bit build under Wine; the other checks ran ($failures failed)" >&2
  [ "$failures" -eq 0 ] && exit 77 || exit 1
fi
[ "$status" -eq 0 ] || fail "the signed tool exited with $status under Wine"
[ -z "$out" ] || fail "the signed tool wrote: $(head -c 200 <<<"$out")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "signed release verified, covers the file, passes the resource check and runs under Wine"
