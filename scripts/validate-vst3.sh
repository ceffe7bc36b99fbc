#!/usr/bin/env bash
# Runs Steinberg's VST3 validator, standard and extensive suites, on a built
# VST3 bundle. The validator is built once from Debian's vst3sdk source
# package (trixie) and cached. Fails on any report but the one the plug-in's
# single unnamed program causes.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"
source "$(dirname "$0")/lib/die.sh"
source "$(dirname "$0")/lib/debian-archive.sh"

bundle="${1:?usage: validate-vst3.sh BUNDLE.vst3}"
sdk_version="3.7.10"
sdk="$cache/vst3sdk-$sdk_version"
validator="$sdk/build/bin/Release/validator"

if [[ ! -x "$validator" ]]; then
    use_suite "$cache/apt" trixie deb-src
    # The mirror serves the upstream tarballs but not the .dsc, so each one is
    # checked against the SHA-256 sums of the signed source index.
    index=$(apt-cache "${apt_opts[@]}" showsrc vst3sdk)
    version=$(awk -v want="$sdk_version" '$1 == "Version:" && index($2, want ".") == 1 { print $2; exit }' <<<"$index")
    [[ -n "$version" ]] || die "trixie has no vst3sdk source package of version $sdk_version"
    directory=$(awk '$1 == "Directory:" { print $2; exit }' <<<"$index")
    upstream="${version%-*}"
    sums=$(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $1, $3 }' <<<"$index")

    rm -rf "$sdk"
    mkdir -p "$sdk/download" "$sdk/src"
    for component in "" base cmake pluginterfaces public-sdk; do
        file="vst3sdk_${upstream}.orig${component:+-$component}.tar.gz"
        sum=$(awk -v f="$file" '$2 == f { print $1; exit }' <<<"$sums")
        [[ -n "$sum" ]] || die "the source index lists no $file"
        url="${archive%/}/$directory/$(sed 's/+/%2B/g; s/~/%7E/g' <<<"$file")"
        curl -sSf -o "$sdk/download/$file" "$url" || die "cannot download $url"
        echo "$sum  $sdk/download/$file" | sha256sum -c --quiet - || die "$file does not match the signed index"
        target="$sdk/src${component:+/$component}"
        mkdir -p "$target"
        tar xzf "$sdk/download/$file" -C "$target" --strip-components=1
    done
    ln -sfn public-sdk "$sdk/src/public.sdk" # as Debian's rules do

    cmake -S "$sdk/src" -B "$sdk/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF \
        -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_RUN_VST_VALIDATOR=OFF \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >"$sdk/configure.log" 2>&1 \
        || { cat "$sdk/configure.log" >&2; die "cannot configure the VST3 SDK"; }
    cmake --build "$sdk/build" --target validator -j "$jobs" >"$sdk/build.log" 2>&1 \
        || { tail -40 "$sdk/build.log" >&2; die "cannot build the validator"; }
fi

status=0
for suite in standard extensive; do
    log="$cache/validator-$suite.log"
    flags=()
    [[ "$suite" == extensive ]] && flags=(-e)
    "$validator" "${flags[@]}" "$bundle" >"$log" 2>&1 || true
    # The one expected report: the single program has no name.
    unexpected=$(grep -E '^ERROR|Failed\]' "$log" | grep -v -E 'Program 000: has no name|^\[XXXXXXX Failed\]$' || true)
    failed=$(grep -c -F '[XXXXXXX Failed]' "$log" || true)
    result=$(grep -E '^Result:' "$log" | tail -n 1)
    if [[ -n "$unexpected" || "$failed" -gt 1 ]]; then
        echo "validator ($suite): unexpected failures, see $log" >&2
        grep -B5 -F '[XXXXXXX Failed]' "$log" >&2 || true
        status=1
    else
        echo "validator ($suite): $result (the one failure: the unnamed single program)"
    fi
done
exit "$status"
