#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the programs need, builds them, makes a sample appointment book in
# ./carnet (never overwriting one) and starts the program there.
set -euo pipefail
racine="$(cd "$(dirname "$0")/.." && pwd)"
cd "$racine"
bash scripts/dependances.sh --programme
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The three programs alone (the tests and benchmarks are scripts/tests.sh's),
# on every core.
taches=$(nproc)
echo "Construction de xol, xol-base et xol-ical ($taches tâches en parallèle)…"
cmake --build build -j"$taches" --target xol xol-base xol-ical
dossier="${XOL_DOSSIER:-$racine/carnet}"
mkdir -p "$dossier"
if [ ! -e "$dossier/buro.mdb" ]; then
    "$racine/build/xol-base" --exemple 60 "$dossier/buro.mdb"
    echo "Carnet d'exemple créé : $dossier/buro.mdb"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Pas d'écran graphique (DISPLAY n'est pas défini)." >&2
    echo "Lancez-le dans une session graphique. (xvfb-run -a bash scripts/lancer.sh le lance sur un écran" >&2
    echo "virtuel que personne ne voit : de quoi vérifier qu'il démarre, pas de quoi s'en servir.)" >&2
    exit 1
fi
cd "$dossier"
exec "$racine/build/xol"
