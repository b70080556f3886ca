#!/usr/bin/env bash
# smoke-play.sh BRINKEL_PLAY SOUND_DIR MODE: runs brinkel-play on the test sounds.
#   disk FILE  - through SDL's disk driver; the written samples must not be silent
#   dummy      - all four files at once through the dummy driver
#   unknown    - an unknown driver name: the silent device, still exit 0
#   refused    - files it cannot play: each named on stderr with its reason, exit 2, no wait
#   damaged FILE - a damaged Ogg file looped and once: the process lives and exits 0
#   ends       - with the input left open and no --ms: each file named with its id, the missing
#                sound card told, and it ends by itself once the sounds have finished
#   usage      - --help explains the options on stdout, exit 0; a bad option gives it on stderr
set -euo pipefail
play=$1 dir=$2 mode=$3
case $mode in
  disk)
    out=$(mktemp)
    trap 'rm -f "$out"' EXIT
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$out "$play" --ms 400 "$dir/$4" </dev/null
    [ "$(tr -d '\0' <"$out" | head -c 1 | wc -c)" -eq 1 ] || { echo "only silence written"; exit 1; }
    ;;
  dummy)
    SDL_AUDIODRIVER=dummy "$play" --ms 400 "$dir/tone.wav" "$dir/tone.ogg" "$dir/tone.mp3" "$dir/tune.mid" </dev/null
    ;;
  unknown)
    SDL_AUDIODRIVER=no-such-driver "$play" --ms 200 "$dir/tone.wav" "$dir/tune.mid" </dev/null
    ;;
  refused)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cp "$dir/tone.ogg" "$work/tone.oga"
    printf 'RIFF\0\0\0\0junk' >"$work/bad.wav"
    mkdir "$work/folder.mp3"
    set +e
    SDL_AUDIODRIVER=dummy "$play" "$work/tone.oga" "$work/missing.ogg" "$work/folder.mp3" "$work/bad.wav" \
      </dev/null >"$work/out" 2>"$work/err"
    status=$?
    set -e
    cat "$work/err"
    [ "$status" -eq 2 ] || { echo "exit status $status, not 2"; exit 1; }
    [ ! -s "$work/out" ] || { echo "a refused file was reported as playing"; exit 1; }
    grep -qF "$work/tone.oga: unknown type" "$work/err"
    grep -qF "$work/missing.ogg: cannot be opened: No such file or directory" "$work/err"
    grep -qF "$work/folder.mp3: cannot be opened: not a regular file" "$work/err"
    grep -qF "$work/bad.wav: not a playable WAV/Ogg/MP3/MIDI file" "$work/err"
    ;;
  damaged)
    SDL_AUDIODRIVER=dummy "$play" --ms 300 "$4" </dev/null
    SDL_AUDIODRIVER=dummy "$play" --loop --ms 300 "$4" </dev/null
    ;;
  ends)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # The input stays open (no Enter, no end) as long as this script runs: a fifo held open for
    # writing here, so nothing is left running behind the test.
    mkfifo "$work/input"
    exec 3<>"$work/input"
    set +e
    SDL_AUDIODRIVER=dummy timeout 60 "$play" "$dir/tone.wav" "$dir/tune.mid" >"$work/out" 2>"$work/err" <&3
    status=$?
    set -e
    cat "$work/out" "$work/err"
    [ "$status" -ne 124 ] || { echo "still playing after 60 s: it did not end by itself"; exit 1; }
    [ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
    grep -qE "^playing $dir/tone.wav \(sound id [0-9]+\)$" "$work/out"
    grep -qE "^playing $dir/tune.mid \(sound id -[0-9]+\)$" "$work/out"
    grep -qF 'no audio device (the audio driver is "dummy")' "$work/err"
    SDL_AUDIODRIVER=no-such-driver "$play" --ms 50 "$dir/tone.wav" </dev/null 2>"$work/err2"
    grep -qF "no audio device" "$work/err2"
    ;;
  usage)
    "$play" --help | grep -qF -- "--loop-ms N"
    "$play" --help | grep -qF -- "--ms N"
    set +e
    err=$("$play" --bad 2>&1 >/dev/null)
    status=$?
    set -e
    [ "$status" -eq 1 ] || { echo "a bad option exited $status, not 1"; exit 1; }
    grep -qF -- "--loop " <<<"$err"
    ;;
esac
