#!/usr/bin/env bash
# The demo on a desktop ended by a signal (SIGTERM, as Ctrl+C would) while its client shows the
# login dialog: the client, ended by the demo's SIGTERM, ends cleanly with 0 as the real one does,
# and the demo says that a signal ended it, not that the login was cancelled.
# usage: demo-signal-test.sh <morvek_demo> <demo scripts folder>
set -uo pipefail
demo=$1 scripts=$2
dir=$(mktemp -d)
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill -KILL "$demo_pid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; cat "$dir/out" "$dir/err" 2>/dev/null; exit 1; }
mkdir "$dir/demo"
mkfifo "$dir/up"
# A stand-in for the client at its login dialog: it tells the test it is up (its working folder
# is the demo folder), then waits until a SIGTERM ends it with 0.
cat >"$dir/client" <<'CLIENT'
#!/usr/bin/env bash
trap 'kill "$waiting" 2>/dev/null; exit 0' TERM
sleep infinity &
waiting=$!
echo up >../up
wait "$waiting"
exit 3
CLIENT
chmod +x "$dir/client"

"$demo" "$dir/client" "$dir/demo" "$scripts" >"$dir/out" 2>"$dir/err" &
demo_pid=$!
# Opening the pipe waits for the client; the bound only ends a hung run.
IFS= read -r -t 60 word <>"$dir/up" || fail "the client did not start"
[ "$word" = up ] || fail "the client said '$word'"
kill -TERM "$demo_pid"
wait "$demo_pid"
status=$?
demo_pid=
[ $status = 0 ] || fail "the demo ended with status $status"
grep -q "the client was ended by signal 15" "$dir/out" || fail "the demo did not say that a signal ended the client"
if grep -q "without a logon" "$dir/out"; then fail "the demo took the signal for a cancelled login"; fi
echo "demo: a SIGTERM at the login dialog is told as such"
