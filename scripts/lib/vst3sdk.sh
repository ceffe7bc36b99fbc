# Steinberg's VST3 SDK, whose validator the checks build, from Debian's vst3sdk
# source package (trixie), unpacked into $sdk/src. Sourced after
# cached-build.sh, die.sh and debian-archive.sh.
# shellcheck shell=bash

sdk_version="3.7.10"
sdk="$cache/vst3sdk-$sdk_version"

# fetch_vst3sdk: downloads and unpacks the SDK's sources into $sdk/src (anew).
fetch_vst3sdk() {
    local index version directory upstream sums component file sum url target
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
}
