# What the Wine end-to-end scripts share beside e2e_lib.sh: setting up and
# reading keys with Wine's reg, and running the tool with the checks every
# run gets.
# Sourced after scripts/wine-env.sh and e2e_lib.sh, in a prefix of
# tarn_wine_prefix_new.

# wine_reg_import FILE [VIEW]: the keys and values of the .reg file FILE,
# written in the registry view VIEW (32 or 64) when given. Wine's reg has
# been seen to fail now and then while setting up keys; the import is
# tried again, and each failure is shown.
wine_reg_import() {
  local attempt output windows_file
  windows_file=$(tarn_wine winepath -w "$1" 2>/dev/null | tr -d '\r')
  for attempt in 1 2 3; do
    output=$(tarn_wine reg import "$windows_file" ${2:+/reg:$2} 2>&1) && return 0
    echo "reg import $1 ${2:+/reg:$2} failed (attempt $attempt): $output" >&2
    wineserver -w
  done
  fail "reg import $1 ${2:+/reg:$2} failed"
}

# wine_reg_listing KEY [VIEW]: every key below KEY (with its root, e.g.
# HKCU\Software), one a line, and each value as KEY|NAME, in the registry
# view VIEW when given; the roots are spelt out (HKEY_CURRENT_USER).
wine_reg_listing() {
  tarn_wine reg query "$1" /s ${2:+/reg:$2} 2>/dev/null | tr -d '\r' |
    awk '/^HKEY_/ { key = $0; print key; next } /^    [^ ]/ { print key "|" $1 }'
}

# wine_settle: waits until the prefix's Wine processes have ended. A script
# that keeps a Wine session open on purpose redefines it.
wine_settle() { wineserver -w; }

# wine_run_tool TOOL ARGS...: runs TOOL in the current prefix; it must exit
# with 0 and print nothing. Wine's own service processes, started beside
# the first program of a prefix, share its standard error and have been
# seen to crash there now and then while the tool itself ended with 0;
# their one-line report is shown but not held against the tool, whose
# crash its exit status shows.
wine_run_tool() {
  local out err status wine_crash='^wine: Unhandled .* starting debugger\.\.\.$'
  out=$(mktemp) err=$(mktemp)
  tarn_wine "$@" >"$out" 2>"$err"
  status=$?
  wine_settle
  if [ "$status" -eq 0 ] && grep -q -E "$wine_crash" "$err"; then
    echo "NOTE [$scenario]: a Wine process beside the tool crashed: $(grep -E "$wine_crash" "$err")" >&2
    sed -i -E "/$wine_crash/d" "$err"
  fi
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ ! -s "$out" ] || fail "wrote to stdout: $(head -c 200 "$out")"
  [ ! -s "$err" ] || fail "wrote to stderr: $(head -c 200 "$err")"
  rm -f -- "$out" "$err"
}
