#!/usr/bin/env bash
# Idle cost of the open Standalone window: starts it on its own Xvfb display
# (no mouse, HOME in a fresh folder) and prints the CPU ticks (utime + stime,
# 100 per second) of the app and of Xvfb, and the app's context switches, over
# SECONDS (default 20) from 8 s after start.
#
#   scripts/measure-idle.sh [STANDALONE_BINARY] [SECONDS]
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"

binary="${1:-$cache/build/release/source/ZKVexil_artefacts/Release/Standalone/ZK Vexil}"
seconds="${2:-20}"
home="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
    for pid in $app $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$home"
}
trap cleanup EXIT
sleep 1

HOME="$home" DISPLAY="$display" "$binary" >/dev/null 2>&1 &
app=$!

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'; }

sleep 8
app0=$(ticks "$app") xvfb0=$(ticks "$xvfb") switches0=$(switches "$app")
sleep "$seconds"
app1=$(ticks "$app") xvfb1=$(ticks "$xvfb") switches1=$(switches "$app")
echo "app $((app1 - app0)) ticks, Xvfb $((xvfb1 - xvfb0)) ticks, app $((switches1 - switches0)) context switches in $seconds s"
