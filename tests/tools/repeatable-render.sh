#!/usr/bin/env bash
# repeatable-render.sh VEXIL: renders the same material with the same settings
# in two processes and requires the two outputs to be identical, bit for bit.
set -euo pipefail
vexil="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$vexil" demo "$work/demo" >/dev/null
for take in 1 2; do
    "$vexil" render "$work/demo/music.wav" "$work/demo/voice.wav" -o "$work/take$take.wav" --float \
        --set amt=12 --set thr=-70 >/dev/null
done
cmp "$work/take1.wav" "$work/take2.wav"
echo "two processes rendered identical bits"
