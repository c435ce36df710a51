#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layer check itself: on a small tree holding one fault of each kind, it
# must fail and name each one; on the project's sources it must pass.
set -uo pipefail
ici=$(cd "$(dirname "$0")" && pwd)
script="$ici/../../scripts/couches.sh"

sortie=$(bash "$script" "$ici/arbre")
if [ $? -eq 0 ]; then
    echo "the check passed a tree with back edges"
    exit 1
fi
echo "$sortie"
for attendu in \
    'store/carnet.h includes widgets/cadre.h: store (layer 0) may not use widgets (layer 3)' \
    'planner/semaine.cpp includes entry/fiche.h: planner (layer 5) may not use entry (layer 5)' \
    'circle of includes:' \
    'ical/lecture' \
    'ical/ecriture'; do
    if ! grep -qF -- "$attendu" <<<"$sortie"; then
        echo "missing: $attendu"
        exit 1
    fi
done
if grep -q 'widgets/cadre.h includes' <<<"$sortie"; then
    echo "a system header was taken for one of ours"
    exit 1
fi

bash "$script" "$ici/../.."
