# What the Wine end-to-end scripts share beside e2e_lib.sh: setting up keys
# with Wine's reg, and running the tool with the checks every run gets.
# Sourced after scripts/wine-env.sh and e2e_lib.sh, in a prefix of
# tarn_wine_prefix_new.

# wine_reg_add KEY VALUE [VIEW]: KEY (with its root, e.g. HKCU\...) with
# the string VALUE=1, in the registry view VIEW (32 or 64) when given.
# Wine's reg has been seen to fail now and then while setting up a key;
# the setting up is tried again, and each failure is shown.
wine_reg_add() {
  local attempt output
  for attempt in 1 2 3; do
    output=$(tarn_wine reg add "$1" /v "$2" /t REG_SZ /d 1 /f ${3:+/reg:$3} 2>&1) && return 0
    echo "reg add $1 ${3:+/reg:$3} failed (attempt $attempt): $output" >&2
    wineserver -w
  done
  fail "reg add $1 ${3:+/reg:$3} failed"
}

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
  wineserver -w
  if [ "$status" -eq 0 ] && grep -q -E "$wine_crash" "$err"; then
    echo "NOTE [$scenario]: a Wine process beside the tool crashed: $(grep -E "$wine_crash" "$err")" >&2
    sed -i -E "/$wine_crash/d" "$err"
  fi
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ ! -s "$out" ] || fail "wrote to stdout: $(head -c 200 "$out")"
  [ ! -s "$err" ] || fail "wrote to stderr: $(head -c 200 "$err")"
  rm -f -- "$out" "$err"
}
