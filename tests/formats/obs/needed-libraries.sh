#!/usr/bin/env bash
# needed-libraries.sh MODULE: fails when the OBS module needs a shared library
# beyond the C library's family, libgcc_s and libobs (no GUI toolkit, no FFTW,
# no C++ runtime), which OBS's own process may not have or may have in another version.
set -euo pipefail

allowed='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-x86-64\.so\.2|libgcc_s\.so\.1|libobs\.so\.0)$'
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
echo "$(basename "$1") needs: $(echo $needed)"
status=0
for lib in $needed; do
    [[ "$lib" =~ $allowed ]] || { echo "needed-libraries: $(basename "$1") needs $lib" >&2; status=1; }
done
exit $status
