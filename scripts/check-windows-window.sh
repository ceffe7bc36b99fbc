#!/usr/bin/env bash
# check-windows-window.sh PROGRAM.exe SCREENSHOT.png: starts a Windows program
# under Wine on the current X display (a virtual one from with_display), waits
# until its window has painted, saves a screenshot of the screen, asks the
# program to close (WM_CLOSE, as the window's close button sends) and waits for it
# to end. Fails if it never paints or does not end once asked.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/windows.sh"

program="${1:?usage: check-windows-window.sh PROGRAM.exe SCREENSHOT.png}"
shot="${2:?usage: check-windows-window.sh PROGRAM.exe SCREENSHOT.png}"
name=$(basename "$program")
log="$shot.log"

# Wine's desktop process keeps the X display it started on; the prefix's server
# and its processes from earlier commands, started on no display or another, must
# be gone first, or the window would open there.
wineserver -w
wine "$program" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# A black screen has one colour; the editor, painted, has thousands.
painted=""
for ((i = 0; i < 120; i++)); do
    xwd -root -silent | convert xwd:- "$shot"
    if (($(convert "$shot" -format '%k' info:) > 1000)); then
        painted=yes
        break
    fi
    kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; die "$name ended before it painted a window"; }
    sleep 1
done
[[ -n "$painted" ]] || die "$name did not paint a window within 120 s (screenshot: $shot)"
echo "window: $name painted $(convert "$shot" -format '%k colours, %wx%h' info:), screenshot $shot"

wine taskkill /IM "$name" >/dev/null 2>&1 || die "could not ask $name to close"
for ((i = 0; i < 60; i++)); do
    kill -0 "$pid" 2>/dev/null || { echo "window: $name closed when asked"; trap - EXIT; exit 0; }
    sleep 0.5
done
wine taskkill /F /IM "$name" >/dev/null 2>&1 || true
die "$name did not end within 30 s of being asked to close"
