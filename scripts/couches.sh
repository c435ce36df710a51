#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The layers of the sources point one way. Reads every "#include "dir/file.h""
# line under the layered folders and fails on an include from a lower layer to
# a higher one, between two folders of the same layer, or on a circle of
# includes between files.
#   bash scripts/couches.sh [SOURCE_ROOT]
set -euo pipefail
racine=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$racine"

# Lower numbers are lower layers. Folders of one layer do not include each
# other.
declare -A rang=(
    [store]=0
    [serie]=1 [binding]=1 [rappels]=1
    [ical]=2
    [archives]=3 [widgets]=3 [synchro]=3
    [purge]=4 [impression]=4 [repetition]=4
    [planner]=5 [entry]=5 [about]=5 [search]=5 [compte]=5
    [app]=6 [tools]=6
)

fautes=0
aretes=$(mktemp)
trap 'rm -f "$aretes"' EXIT

for dossier in "${!rang[@]}"; do
    [ -d "$dossier" ] || continue
    while IFS= read -r fichier; do
        module=${fichier%.*}
        while IFS= read -r cible; do
            nom=$cible
            # A generated form belongs to the folder of its .ui file.
            if [[ $cible == ui_*.h ]]; then
                forme=$(find "${!rang[@]}" -name "$(basename "${cible#ui_}" .h).ui" 2>/dev/null | head -n 1 || true)
                [ -n "$forme" ] && cible=${forme%.ui}.h
            fi
            vers=${cible%%/*}
            # System headers and anything outside the layered folders are not ours.
            [ -n "${rang[$vers]+x}" ] || continue
            if [ "$vers" != "$dossier" ] && [ "${rang[$vers]}" -ge "${rang[$dossier]}" ]; then
                echo "$fichier includes $nom: $dossier (layer ${rang[$dossier]}) may not use $vers (layer ${rang[$vers]})"
                fautes=$((fautes + 1))
            fi
            [ "${cible%.*}" = "$module" ] || echo "$module ${cible%.*}" >>"$aretes"
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$fichier")
    done < <(find "$dossier" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
done

# tsort reports every circle of the graph it is given.
if ! tsort "$aretes" >/dev/null 2>"$aretes.boucles"; then
    sed "s|^tsort: $aretes: input contains a loop:|circle of includes:|; s|^tsort: |    |" "$aretes.boucles"
    fautes=$((fautes + 1))
fi
rm -f "$aretes.boucles"

if [ "$fautes" -ne 0 ]; then
    echo "layers: $fautes fault(s)"
    exit 1
fi
echo "layers: every include points down"
