#!/usr/bin/env bash
# check-bundle-deps.sh BINARY...: fails when a plug-in binary needs a shared
# library beyond glibc's and the few every Linux desktop has; prints what each
# needs and the newest glibc symbol version it asks for (the lowest glibc it runs on).
set -euo pipefail

allowed='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux.*\.so\.[0-9]+|libfontconfig\.so\.1|libfreetype\.so\.6|libpng16\.so\.16|libjpeg\.so\.62|libz\.so\.1)$'

status=0
for binary in "$@"; do
    [[ -f "$binary" ]] || { echo "check-bundle-deps: no such binary: $binary" >&2; exit 1; }
    needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    glibc=$(objdump -T "$binary" | grep -o 'GLIBC_[0-9][0-9.]*' | sort -uV | tail -n 1)
    echo "$(basename "$binary"): needs $(echo $needed | tr ' ' ','); glibc ${glibc#GLIBC_} or newer"
    for lib in $needed; do
        if ! [[ "$lib" =~ $allowed ]]; then
            echo "check-bundle-deps: $(basename "$binary") needs $lib, which a user's machine may lack" >&2
            status=1
        fi
    done
done
exit $status
