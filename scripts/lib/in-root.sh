# in_root ROOT [--bind FROM TO]... COMMAND...: runs COMMAND as root inside ROOT, with
# /proc, /dev and each FROM folder (at TO) mounted in a private mount namespace,
# so nothing stays mounted when it ends, however it ends.
# shellcheck shell=bash
in_root() {
    local root="$1" mounts=""
    shift
    while [[ "${1:-}" == --bind ]]; do
        mkdir -p "$root$3"
        mounts+="mount --bind $(printf '%q %q' "$2" "$root$3");"
        shift 3
    done
    unshare --mount --propagation private bash -c '
        set -e
        root="$1"; shift
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        '"$mounts"'
        exec chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
            HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"' in_root "$root" "$@"
}
