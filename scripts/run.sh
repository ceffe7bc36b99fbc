#!/usr/bin/env bash
# The main job: set up, build, install the plug-ins, the programs and the OBS
# module for this user, and render the demo into ./vexil-demo. It installs as
# the release's install.sh does, from a release folder made of this build, so
# that install.sh --uninstall (packaging/install.sh --uninstall here) removes it
# and a release's install.sh replaces it.
set -euo pipefail
source "$(dirname "$0")/lib/cached-build.sh"

build=$("$repo/scripts/build.sh")
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$repo/packaging/stage.sh" "$build" "$folder/zk-vexil"
# A development install replaces whatever copy is in the way (one put there by hand, say).
"$folder/zk-vexil/install.sh" --force
echo "run: packaging/install.sh --uninstall removes it"

echo
"$build/tools/vexil/vexil" demo "$repo/vexil-demo"
