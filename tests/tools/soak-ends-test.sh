#!/usr/bin/env bash
# `make soak SOAK_CYCLES=2` on the test build: the soak prints each cycle's figures and then ends,
# its servers with it, within a minute of the last figures (not at the servers' time bound).
# usage: soak-ends-test.sh <morvek_soak> <stand-in folder> <demo scripts folder>
set -uo pipefail
soak=$1 standin=$2 scripts=$3
dir=$(mktemp -d)
soak_pid=
# Whatever the outcome, nothing of the soak outlives the test: its servers' process first.
cleanup() {
  if [ -n "$soak_pid" ]; then
    for child in $(ps -o pid= --ppid "$soak_pid" 2>/dev/null); do kill -KILL "$child" 2>/dev/null; done
    kill -KILL "$soak_pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$dir/err" ] && tail -20 "$dir/err"; exit 1; }
# Copied: the client writes its settings into its program folder.
mkdir "$dir/demo"
cp -r "$standin"/. "$dir/demo"/

# The soak's output through a pipe: its end (EOF) comes once the soak and its servers' process,
# which shares the pipe, have both ended.
coproc SOAK { exec "$soak" "$dir/demo" "$scripts" 2 2>"$dir/err"; }
soak_pid=$SOAK_PID
exec {out}<&"${SOAK[0]}"
figures=0
# The two cycles; the bound only ends a hung run.
while IFS= read -r -t 600 line <&"$out"; do
  echo "$line"
  case "$line" in "cycle "[12]": resident "*) figures=$((figures + 1)) ;; esac
  [ $figures = 2 ] && break
done
[ $figures = 2 ] || fail "the soak did not print the figures of its two cycles"
figures_at=$SECONDS
# Then the end: everything it still prints, and the end of the pipe within a minute.
while :; do
  left=$((figures_at + 60 - SECONDS))
  [ $left -gt 0 ] || fail "the soak still ran a minute after its figures"
  IFS= read -r -t "$left" line <&"$out"
  read_status=$?
  [ $read_status = 0 ] && { echo "$line"; continue; }
  [ $read_status -gt 128 ] && fail "the soak still ran a minute after its figures"
  break
done
wait "$soak_pid"
status=$?
soak_pid=
[ $status = 0 ] || fail "the soak ended with status $status"
echo "soak: two cycles, ended $((SECONDS - figures_at)) s after its figures"
