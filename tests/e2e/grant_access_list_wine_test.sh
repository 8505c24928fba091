#!/usr/bin/env bash
# The access list that the grant writes, read from Wine's server log. Wine
# keeps no security descriptor on disk (read back, a folder shows a list
# made up from its Unix mode), but a server started with
# `wineserver -f -d1` logs every request it gets.
#
# In a fresh prefix, "params.dat" in %LOCALAPPDATA%\com.quillmoor.tarn is a
# folder with an entry: the tool opens its access, cannot remove it, and
# puts back what it changed, so it stays as it was. The tool runs once
# against a traced server, with its own trace of file calls
# (WINEDEBUG=+file); both append to one file, so that a call comes before
# the requests it makes. grant_trace_check.py then checks the grant's
# set_security_object request on the folder (two allowed entries, Everyone
# and the token's user, mask 0xF01F0000, inheritance 3, not protected),
# the second one that puts back the descriptor read before the grant, and
# the order attribute change, access list, attribute change, access list,
# attribute change. The prefix is 64-bit for an x86-64 tool
# (or as TARN_WINEARCH says). Exits with 77 (a skip) when the tool is
# 32-bit and this machine cannot run 32-bit programs.
#
# Usage: grant_access_list_wine_test.sh TOOL.exe
set -uo pipefail
tool=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/wine-env.sh"
. "$here/e2e_lib.sh"
scenario="the grant's access list on a params.dat folder"
export TARN_WINEARCH=${TARN_WINEARCH:-$(tarn_wine_arch_of "$tool")}
traces=$(mktemp -d "${TMPDIR:-/tmp}/tarn-grant-trace.XXXXXX")
server_pid=""

clean_up() {
  [ -z "$server_pid" ] || { wineserver -k >/dev/null 2>&1; wait "$server_pid" 2>/dev/null; }
  tarn_wine_prefix_remove
  rm -rf -- "$traces"
}
trap clean_up EXIT

stop() {
  fail "$@"
  finish
}

status=0
tarn_wine_prefix_new || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || stop "no Wine prefix"

windows_data=$(tarn_wine cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
data=$(tarn_wine winepath -u "$windows_data" 2>/dev/null)
[ -d "$data" ] || stop "no local application-data folder: $data"
settings=$data/$settings_folder_name
make_settings "$settings" full-folder

# The prefix's own server has ended; a traced one takes its place before
# the tool starts, and the tool must find it rather than start another.
wineserver -w
trace=$traces/trace.log
wineserver -f -d1 2>>"$trace" &
server_pid=$!
# The server works in its own folder and listens on "socket" there.
socket=/proc/$server_pid/cwd/socket
for _ in $(seq 100); do
  [ -S "$socket" ] && break
  sleep 0.1
done
[ -S "$socket" ] || stop "the traced server did not start"

WINEDEBUG=+file tarn_wine "$tool" >"$traces/stdout" 2>>"$trace"
tool_status=$?
wineserver -w
wait "$server_pid"
server_pid=""

[ "$tool_status" -eq 0 ] || fail "exit status $tool_status"
[ ! -s "$traces/stdout" ] || fail "wrote to stdout: $(head -c 200 "$traces/stdout")"
[ -f "$settings/params.dat/entry" ] || fail "the params.dat folder or its entry went"
python3 "$here/grant_trace_check.py" "$trace" "$settings_folder_name\\params.dat" ||
  fail "the grant's requests are not what they should be"
finish
