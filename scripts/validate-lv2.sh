#!/usr/bin/env bash
# Checks a built LV2 bundle: its Turtle files against the LV2 schemas that
# lv2-dev installs (sord_validate), then loads and runs it once in jalv on a
# private JACK server with a dummy driver, by the URI its manifest declares.
set -euo pipefail
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/lv2-plugin-uri.sh"

bundle="${1:?usage: validate-lv2.sh BUNDLE.lv2}"

[[ -d "$bundle" ]] || die "no bundle at $bundle"
uri=$(lv2_plugin_uri "$bundle")
mapfile -t schemas < <(find /usr/lib/lv2 -name '*.ttl')
((${#schemas[@]})) || die "no LV2 schemas in /usr/lib/lv2 (package lv2-dev)"

if ! report=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1); then
    echo "$report" >&2
    die "the bundle's Turtle does not validate"
fi
echo "sord_validate: ${report##*$'\n'}"

# jalv needs a JACK server; a private one with the dummy driver needs no sound card.
work=$(mktemp -d)
server="vexil-$$"
export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$server"
jackd -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack=$!
trap 'kill "$jack" 2>/dev/null; wait "$jack" 2>/dev/null; rm -rf "$work"' EXIT

# Only this bundle is visible, so an installed copy cannot stand in for it.
mkdir "$work/lv2"
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/"
export LV2_PATH="$work/lv2"
for _ in $(seq 50); do
    jack_lsp >/dev/null 2>&1 && break
    sleep 0.1
done

# Let it process for two seconds, then list its parameters and presets.
(sleep 2; printf 'controls\npresets\n'; sleep 1) | timeout 30 jalv -x -n vexil-check "$uri" >"$work/jalv.log" 2>&1 \
    || { cat "$work/jalv.log" >&2; die "jalv could not run $uri"; }
grep -q "^Plugin: *$uri\$" "$work/jalv.log" && grep -q "_amt = " "$work/jalv.log" \
    || { cat "$work/jalv.log" >&2; die "jalv did not load $uri"; }
echo "jalv: loaded and ran $uri"
