#!/usr/bin/env bash
# install-from-build.sh BUILD: installs what scripts/run.sh installs (a release
# folder made of the build tree BUILD, through its install.sh) into fresh homes,
# and checks that the record install.sh keeps lists every file it put there, so
# that installing again replaces them and --uninstall leaves the home as it was.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:?usage: install-from-build.sh BUILD}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "install-from-build: $*" >&2
    exit 1
}

"$repo/packaging/stage.sh" "$build" "$work/folder"
record=.local/share/zk-vexil/installed-files

# installs NAME TAKES BEFORE XDG EXPECTED: into a home holding the folder BEFORE
# (or nothing: ""), with XDG_CONFIG_HOME at XDG in it (or unset: ""), installs
# TAKES times, checking the record and that EXPECTED is there, then uninstalls.
installs() {
    local name="$1" takes="$2" before="$3" xdg="$4" expected="$5" home was take installed recorded
    home="$work/home-${name// /-}"
    mkdir -p "$home${before:+/$before}"
    as_user() { env HOME="$home" XDG_CONFIG_HOME="${xdg:+$home/$xdg}" "$@" >/dev/null; }
    was=$(cd "$home" && find . | sort)

    for ((take = 1; take <= takes; take++)); do
        as_user "$work/folder/install.sh" || fail "$name: install $take failed"
        [[ -f "$home/$expected" ]] || fail "$name: no $expected after install $take"
        installed=$(cd "$home" && comm -13 <(echo "$was") <(find . -type f | sort) \
            | grep -vxF -e "./$record" -e "./$record.dirs" || true)
        recorded=$(sed -n "s|^f $home/|./|p" "$home/$record" | sort)
        [[ "$installed" == "$recorded" ]] \
            || fail "$name: the record is not what install $take put there: $(diff <(echo "$recorded") <(echo "$installed"))"
    done
    grep -qF "$home/.local/bin/vexil " "$(find "$home" -name vexil-live.service)" \
        || fail "$name: the service does not run the installed vexil"

    # The checkout's install.sh uninstalls by the record alone.
    as_user "$repo/packaging/install.sh" --uninstall || fail "$name: --uninstall failed"
    [[ "$(cd "$home" && find . | sort)" == "$was" ]] \
        || fail "$name: --uninstall left behind: $(diff <(echo "$was") <(cd "$home" && find . | sort))"
    echo "install-from-build: $name: $takes install(s) recorded, then --uninstall leaves the home as it was"
}
# Installing again (scripts/run.sh after a rebuild) replaces the recorded files.
installs "for a user" 2 "" "" ".vst3/ZK Vexil.vst3/Contents/x86_64-linux/ZK Vexil.so"
installs "beside Flathub's OBS" 1 .var/app/com.obsproject.Studio "" \
    .var/app/com.obsproject.Studio/config/obs-studio/plugins/zk-vexil/bin/64bit/zk-vexil.so
installs "with XDG_CONFIG_HOME set" 1 config config config/systemd/user/vexil-live.service

# A file in the way that install.sh did not put there stops the install before it
# copies anything; --force replaces it, and the record then owns it.
home="$work/home-in-the-way"
mkdir -p "$home/.local/bin"
echo "an earlier copy" >"$home/.local/bin/vexil"
was=$(cd "$home" && find . | sort)
if HOME="$home" "$work/folder/install.sh" >/dev/null 2>&1; then
    fail "installed over a file in the way"
fi
[[ "$(cd "$home" && find . | sort)" == "$was" ]] || fail "a refused install changed the home"
HOME="$home" "$work/folder/install.sh" --force >/dev/null || fail "--force did not install over the file in the way"
cmp -s "$home/.local/bin/vexil" "$work/folder/bin/vexil" || fail "--force left the file in the way"
HOME="$home" "$repo/packaging/install.sh" --uninstall >/dev/null
[[ "$(cd "$home" && find . | sort)" == "$(printf '.\n./.local\n./.local/bin')" ]] \
    || fail "--uninstall after --force left behind: $(cd "$home" && find . | sort)"
echo "install-from-build: a file in the way stops the install; --force replaces it"
