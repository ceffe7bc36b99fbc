# An apt configuration of its own that reads trixie's source index, signed by
# the Debian archive keyring, from the Debian mirror this machine already uses.
# Sourced after common.sh; sets `archive` and `apt_opts` and updates the index.
# shellcheck shell=bash

archive=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null \
    | awk '$2 !~ /-(security|updates|backports)$/ && $1 ~ /\/debian\/?$/ { print $1; exit }')
[[ -n "$archive" ]] || { echo "no Debian archive found in this machine's apt sources" >&2; exit 1; }

apt_root="$cache/apt"
mkdir -p "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$apt_root/parts" "$apt_root/prefs"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive trixie main" >"$apt_root/sources.list"
apt_opts=(
    -o Dir::Etc::SourceList="$apt_root/sources.list"
    -o Dir::Etc::SourceParts="$apt_root/parts"
    -o Dir::Etc::PreferencesParts="$apt_root/prefs"
    -o Dir::State::Lists="$apt_root/lists"
    -o Dir::Cache="$apt_root/cache"
    -o APT::Sandbox::User=root
)

apt-get "${apt_opts[@]}" update -qq || { echo "could not read the trixie source index from $archive" >&2; exit 1; }
