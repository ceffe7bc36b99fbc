# The Debian archive this machine's apt sources name, and apt configurations of
# their own that read other Debian releases' indexes from it, leaving the
# machine's apt as it is. Sourced after die.sh.
# shellcheck shell=bash

# debian_archive: prints the archive's URI (that of the release suites, not of
# security, updates or backports).
debian_archive() {
    local uri
    uri=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null \
        | awk '$2 !~ /-(security|updates|backports)$/ && $1 ~ /\/debian\/?$/ { print $1; exit }')
    [[ -n "$uri" ]] || die "no Debian archive found in this machine's apt sources"
    echo "$uri"
}

# use_suite DIR SUITE TYPE...: sets apt_opts to an apt configuration kept in DIR
# that reads SUITE's indexes of each TYPE (deb, deb-src) from the archive,
# signed by the Debian archive keyring, updates those indexes and sets archive.
# Then apt-get "${apt_opts[@]}" and apt-cache "${apt_opts[@]}" work on SUITE.
use_suite() {
    local dir="$1" suite="$2" type
    shift 2
    archive=$(debian_archive)
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/parts" "$dir/prefs"
    touch "$dir/status"
    for type in "$@"; do
        echo "$type [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $archive $suite main"
    done >"$dir/sources.list"
    apt_opts=(-o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts="$dir/parts"
        -o Dir::Etc::PreferencesParts="$dir/prefs" -o Dir::State::Lists="$dir/lists"
        -o Dir::State::Status="$dir/status" -o Dir::Cache="$dir/cache" -o APT::Sandbox::User=root)
    apt-get "${apt_opts[@]}" update -qq || die "could not read $suite's indexes from $archive"
}
