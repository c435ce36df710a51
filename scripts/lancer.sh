#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds Xol, makes a sample appointment book in
# ./carnet (never overwriting one) and starts the program there.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
bash scripts/dependances.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
dossier="${XOL_DOSSIER:-$racine/carnet}"
mkdir -p "$dossier"
if [ ! -e "$dossier/buro.mdb" ]; then
    "$racine/build/xol-base" --exemple 60 "$dossier/buro.mdb"
    echo "Carnet d'exemple créé : $dossier/buro.mdb"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Pas d'écran graphique (DISPLAY n'est pas défini)." >&2
    echo "Pour lancer Xol sans écran : xvfb-run -a bash scripts/lancer.sh" >&2
    exit 1
fi
cd "$dossier"
exec "$racine/build/xol"
