#!/usr/bin/env bash
# smoke-play.sh BRINKEL_PLAY SOUND_DIR MODE: runs brinkel-play on the test sounds.
#   disk FILE  - through SDL's disk driver; the written samples must not be silent
#   dummy      - all four files at once through the dummy driver
#   unknown    - an unknown driver name: the silent device, still exit 0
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
esac
