#!/usr/bin/env bash
# The program itself, hard-linked into a folder of its own with the stand-in set:
#   without a display it says so and ends with 2;
#   "--headless" started by the (fake) launcher logs on; SIGTERM then ends it with 0, and on its
#   way out it starts the launcher again, which reads the hand-off block.
# usage: program-test.sh <morvek> <fake_launcher> <game_server> <stand-in folder> <logon script>
set -euo pipefail
morvek=$1 launcher=$2 server=$3 standin=$4 script=$5
dir=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$dir"' EXIT
# Copied, not linked: the client writes its settings back, and a link would carry that into the
# shared stand-in folder. Only the programs are linked, as the test is about them.
cp -r "$standin"/. "$dir"/
rm -f "$dir/morvek" "$dir/fake_launcher"
ln "$morvek" "$dir/morvek" 2>/dev/null || cp "$morvek" "$dir/morvek"
ln "$launcher" "$dir/fake_launcher" 2>/dev/null || cp "$launcher" "$dir/fake_launcher"
fail() { echo "FAIL: $*"; exit 1; }

# 1. No display.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= "$dir/morvek" >"$dir/out1" 2>"$dir/err1"
status=$?
set -e
[ $status = 2 ] || fail "no display: exit $status, expected 2"
grep -qx "morvek: no display available; run it in a desktop session or with --headless" "$dir/err1" ||
    fail "no display: message missing: $(cat "$dir/err1")"

# 2. Headless launcher start against the scripted main server.
# The server's time bound only ends a hung run.
coproc SERVER { exec "$server" "$script" 120000 2>"$dir/server.err"; }
read -r word port <&"${SERVER[0]}"
[ "$word" = port ] || fail "game server did not start"
server_pid=$SERVER_PID
printf '[general]\r\nHostAddress=127.0.0.1\r\nHostPort=%s\r\n' "$port" >"$dir/LocalCfg.vol"
"$dir/morvek" --headless "$dir/fake_launcher" "username=demo&password=demo" >"$dir/out2" 2>"$dir/err2" &
client=$!
# The script is over once the client has logged on and closed the logon connection.
set +e
wait $server_pid
server_status=$?
set -e
[ $server_status = 0 ] || fail "logon script: $(cat "$dir/server.err")"
kill -TERM $client
set +e
wait $client
status=$?
set -e
[ $status = 0 ] || fail "SIGTERM: exit $status, expected 0 ($(tail -5 "$dir/err2"))"
record="$dir/fake_launcher.record"
[ -f "$record" ] || fail "the launcher was not started again"
grep -q '^arg=RondomID=' "$record" || fail "launcher arguments: $(cat "$record")"
grep -q '^read=1$' "$record" || fail "the hand-off block was not read: $(cat "$record")"
grep -qi "^user=$(printf demo | od -An -tx1 | tr -d " \n")\$" "$record" || fail "hand-off user: $(cat "$record")"
if grep -q 'password=demo' "$record"; then fail "the plain password reached the launcher"; fi
echo "program: no display, headless logon, SIGTERM and the launcher hand-off as expected"
