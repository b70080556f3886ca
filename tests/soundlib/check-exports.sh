#!/usr/bin/env bash
# Passes when the shared library exports exactly the ten Brinkel_* functions.
set -euo pipefail
expected="Brinkel_delete Brinkel_loop_play Brinkel_loop_play_by_name Brinkel_loop_play_by_name_by_time Brinkel_loop_play_by_time Brinkel_new Brinkel_play Brinkel_play_by_name Brinkel_stop Brinkel_stop_all"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
  echo "exports differ: $actual"
  exit 1
fi
echo "exports ok"
