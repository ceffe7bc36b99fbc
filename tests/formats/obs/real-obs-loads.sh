#!/usr/bin/env bash
# real-obs-loads.sh MODULE DATA: installs the OBS module where OBS looks for a
# user's plug-ins, in a private home, starts Debian's OBS Studio (on the display
# the test runs under) without its first-run wizard, and passes when OBS's log
# lists zk-vexil.so among the modules it loaded.
set -euo pipefail

module="$1" data="$2"
command -v obs >/dev/null || { echo "real-obs-loads: OBS Studio is not installed (scripts/setup.sh installs it)" >&2; exit 1; }

home=$(mktemp -d)
obs_pid=""
finish() {
    if [[ -n "$obs_pid" ]]; then
        kill "$obs_pid" 2>/dev/null || true
        wait "$obs_pid" 2>/dev/null || true
    fi
    rm -rf "$home"
}
trap finish EXIT

plugin="$home/.config/obs-studio/plugins/zk-vexil"
install -D -m 644 "$module" "$plugin/bin/64bit/zk-vexil.so"
mkdir -p "$plugin/data"
cp -R "$data/." "$plugin/data/"
# A configuration that has seen its first run, so no wizard opens.
printf '[General]\nFirstRun=true\nLastVersion=1\n' >"$home/.config/obs-studio/global.ini"

HOME="$home" XDG_CONFIG_HOME="$home/.config" obs --disable-shutdown-check --disable-missing-files-check \
    >"$home/obs.out" 2>&1 &
obs_pid=$!

logs="$home/.config/obs-studio/logs"
for _ in $(seq 120); do
    if grep -qs "Startup complete" "$logs"/*.txt; then
        break
    fi
    kill -0 "$obs_pid" 2>/dev/null || { cat "$home/obs.out" >&2; echo "real-obs-loads: OBS ended early" >&2; exit 1; }
    sleep 0.5
done

log=$(ls "$logs"/*.txt 2>/dev/null | head -n 1)
[[ -n "$log" ]] || { cat "$home/obs.out" >&2; echo "real-obs-loads: OBS wrote no log" >&2; exit 1; }
loaded=$(awk '/Loaded Modules:/ { on = 1; next } on && /^[0-9:.]+:     [^ ]/ { print $2; next } on { exit }' "$log")
version=$(sed -n 's/.*OBS \([0-9][0-9.]*\).*(linux).*/\1/p' "$log" | head -n 1)
if ! grep -qx "zk-vexil.so" <<<"$loaded"; then
    cat "$log" >&2
    echo "real-obs-loads: OBS $version did not load zk-vexil.so" >&2
    exit 1
fi
echo "OBS $version loaded zk-vexil.so"
