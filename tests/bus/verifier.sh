#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Xol read as a screen reader reads it: the program on a throw-away book under
# Xvfb with a window manager, on a private session bus with the accessibility
# bus running before it starts (as with a screen reader), read by lecteur.py.
#   verifier.sh XOL XOL_BASE SOURCES
set -euo pipefail
xol=$1
base=$2
sources=$3
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
"$base" --exemple 20 "$dossier/buro.mdb" >/dev/null
export XDG_DATA_HOME="$dossier/donnees" XDG_CONFIG_HOME="$dossier/config" XDG_RUNTIME_DIR="$dossier/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export XOL_BUS_PROGRAMME="$xol" XOL_BUS_CARNET="$dossier/buro.mdb" XOL_BUS_SOURCES="$sources"
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
    openbox >/dev/null 2>&1 &
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    sleep 1
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$XOL_BUS_PROGRAMME" --carnet "$XOL_BUS_CARNET" >/dev/null 2>&1 &
    programme=$!
    code=0
    /usr/bin/python3 "$XOL_BUS_SOURCES/tests/bus/lecteur.py" "$XOL_BUS_SOURCES" || code=$?
    kill "$programme" 2>/dev/null || true
    exit $code'
