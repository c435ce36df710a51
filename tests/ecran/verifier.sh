#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The windows' places on a real X screen of 1024x768, framed by a window
# manager: test_ecran at a scale of 1 (every window fits: its place as
# always) and of 2 (512x384: the planner larger than the screen).
#   verifier.sh TEST_ECRAN
set -euo pipefail
programme=$1
for outil in xvfb-run openbox xprop; do
    command -v "$outil" >/dev/null || { echo "SKIP: $outil missing"; exit 77; }
done
export XOL_ECRAN_PROGRAMME="$programme"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    openbox >/dev/null 2>&1 &
    gestionnaire=$!
    # Openbox names itself on the root window once it manages the screen.
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    code=0
    for echelle in 1 2; do
        echo "== QT_SCALE_FACTOR=$echelle"
        QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$echelle "$XOL_ECRAN_PROGRAMME" || code=1
    done
    kill "$gestionnaire" 2>/dev/null || true
    exit $code'
