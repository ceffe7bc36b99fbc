#!/usr/bin/env bash
# tarball.sh FOLDER OUTPUT: FOLDER as a reproducible .tar.xz archive: names in
# order, owned by root, every time SOURCE_DATE_EPOCH.
set -euo pipefail
folder="${1:?usage: tarball.sh FOLDER OUTPUT}"
output="${2:?usage: tarball.sh FOLDER OUTPUT}"
: "${SOURCE_DATE_EPOCH:?tarball.sh: set SOURCE_DATE_EPOCH}"

tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    -C "$(dirname "$folder")" -cf - "$(basename "$folder")" | xz -9 -T "$(nproc)" >"$output.part"
mv "$output.part" "$output"
