#!/usr/bin/env bash
# deb.sh PACKAGE VERSION FOLDER ROOT OUTPUT: writes the Debian package PACKAGE
# (zk-vexil or zk-vexil-obs) of the release folder FOLDER to OUTPUT, its files
# where packaging/layout puts them in PACKAGE. Its dependencies are those that
# the Debian 11 root ROOT's packages declare for the libraries its binaries
# need (dpkg-shlibdeps, run there); its times are SOURCE_DATE_EPOCH.
set -euo pipefail
packaging="$(cd "$(dirname "$0")" && pwd)"
source "$packaging/../scripts/lib/die.sh"
source "$packaging/../scripts/lib/in-root.sh"
source "$packaging/layout.sh"

usage="usage: deb.sh PACKAGE VERSION FOLDER ROOT OUTPUT"
package="${1:?$usage}" version="${2:?$usage}" folder="${3:?$usage}" root="${4:?$usage}" output="${5:?$usage}"
: "${SOURCE_DATE_EPOCH:?deb.sh: set SOURCE_DATE_EPOCH}"
case "$package" in
    zk-vexil) control=control.in copyright=copyright ;;
    zk-vexil-obs) control=control-obs.in copyright=copyright-obs ;;
    *) die "no package $package in packaging/" ;;
esac

# The package's tree, beside the folder.
pkg="$(dirname "$folder")/$package"
rm -rf "$pkg"
mkdir -p "$pkg/DEBIAN" "$pkg/usr/share/doc/$package"
vexil=$(layout_rows | awk -F '\t' '$3 == "bin/vexil" { sub(/^[^:]*:/, "", $6); print $6 }')
while IFS=$'\t' read -r _ _ from _ _ place; do
    [[ "$place" == "$package:"* ]] || continue
    from="$folder/$from" to="$pkg${place#*:}"
    mkdir -p "$(dirname "$to")"
    if [[ -d "$from" ]]; then
        mkdir -p "$to"
        cp -R "$from/." "$to/"
    elif [[ "$to" == *.gz && "$from" != *.gz ]]; then
        gzip -9n <"$from" >"$to"
    elif [[ "$from" == *.service ]]; then
        sed "s|@VEXIL@|$vexil|" "$from" >"$to"
    else
        cp "$from" "$to"
    fi
done < <(layout_rows)
cp "$packaging/$copyright" "$pkg/usr/share/doc/$package/copyright"
"$packaging/debian-changelog.sh" | gzip -9n >"$pkg/usr/share/doc/$package/changelog.gz"

find "$pkg" -type d -exec chmod 0755 {} +
find "$pkg" -type f -exec chmod 0644 {} +
[[ ! -d "$pkg/usr/bin" ]] || chmod 0755 "$pkg/usr/bin/"*
mkdir -p "$pkg/debian"
printf 'Source: zk-vexil\n\nPackage: %s\nArchitecture: amd64\n' "$package" >"$pkg/debian/control"
depends=$(in_root "$root" --bind "$pkg" /pkg sh -c 'cd /pkg && find usr -type f \( -name "*.so" -o -path "usr/bin/*" \) -print0 \
    | xargs -0 dpkg-shlibdeps -O 2>/dev/null' | sed -n 's/^shlibs:Depends=//p')
rm -rf "$pkg/debian"
[[ -n "$depends" ]] || die "dpkg-shlibdeps found no dependencies for $package"
(cd "$pkg" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
sed -e "s/@VERSION@/$version/" -e "s/@DEPENDS@/$depends/" \
    -e "s/@INSTALLED_SIZE@/$(du -sk --exclude=DEBIAN "$pkg" | cut -f1)/" \
    "$packaging/$control" >"$pkg/DEBIAN/control"
find "$pkg" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz -z9 --build "$pkg" "$output.part" >/dev/null || die "dpkg-deb could not build $package"
mv "$output.part" "$output"
