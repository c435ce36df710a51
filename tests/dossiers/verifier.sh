#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A test program run by hand, outside ctest and with none of the XDG folders
# set: the home folder of whoever runs it stays as it was.
set -euo pipefail
programme=$1
shift
maison=$(mktemp -d)
trap 'rm -rf "$maison"' EXIT
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_RUNTIME_DIR -u XDG_CACHE_HOME \
    HOME="$maison" QT_QPA_PLATFORM=offscreen "$programme" "$@" >/dev/null
# Caches that the system's libraries keep (fonts, shaders) are not the user's books.
reste=$(find "$maison" -mindepth 1 -not -path "$maison/.cache" -not -path "$maison/.cache/*" | head -20)
if [ -n "$reste" ]; then
    echo "written into the user's home folder:"
    echo "$reste"
    exit 1
fi
