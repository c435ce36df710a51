#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What a newcomer reads at once stays short: no function of what is
# installed over 60 lines and no source file over 500 (non-blank lines that
# are not comments alone). A function may pass 60 lines where a comment line
# "longueur: ..." just above its first line says why it cannot be cut; the
# record set's file may pass 500 (its states are one piece).
#   bash scripts/longueurs.sh [SOURCE_ROOT]
set -euo pipefail
racine=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$racine"

dossiers=(store serie ical archives rappels binding widgets synchro impression purge repetition search planner entry about compte app tools)
fichiersLongs=(store/recordset.cpp)

fautes=0
while IFS= read -r fichier; do
    # Lines that count: neither blank nor a comment alone.
    lignes=$(sed -e 's|^[[:space:]]*//.*$||' "$fichier" | grep -cv '^[[:space:]]*$' || true)
    long=0
    for permis in "${fichiersLongs[@]}"; do [ "$fichier" = "$permis" ] && long=1; done
    if [ "$lignes" -gt 500 ] && [ "$long" -eq 0 ]; then
        echo "$fichier: $lignes lines (at most 500)"
        fautes=$((fautes + 1))
    fi
    # A function starts on a line at the left margin that is no preprocessor
    # line, comment or declaration alone, and ends at the first "}" at the
    # left margin; its body is counted like a file.
    sortie=$(awk -v fichier="$fichier" '
        function compte(l) { return !(l ~ /^[[:space:]]*$/ || l ~ /^[[:space:]]*\/\//) }
        BEGIN { permis = -5 }
        /^[[:space:]]*\/\/ *longueur:/ { permis = NR; next }
        etat == 0 && /^[A-Za-z~].*\(/ && !/^(namespace|class|struct|enum|using|typedef|static_assert|extern|#)/ {
            etat = 1; debut = NR; nom = $0; n = 0; avecPermis = (permis == NR - 1)
        }
        etat == 1 {
            if ($0 ~ /\{/) {
                # A body on one line ends where it starts.
                if ($0 ~ /\}[[:space:]]*;?[[:space:]]*$/ && $0 !~ /^\}/) { etat = 0; next }
                etat = 2; next
            }
            if ($0 ~ /;[[:space:]]*$/) etat = 0
            next
        }
        etat == 2 && /^\}/ {
            if (n > 60 && !avecPermis) printf "%s:%d: %d lines: %s\n", fichier, debut, n, nom
            etat = 0; next
        }
        etat == 2 && compte($0) { n++ }
        etat == 0 && !/^[[:space:]]*\/\// && !/^template/ { permis = -5 }
' "$fichier")
    if [ -n "$sortie" ]; then
        echo "$sortie"
        fautes=$((fautes + $(printf '%s\n' "$sortie" | wc -l)))
    fi
done < <(for d in "${dossiers[@]}"; do [ -d "$d" ] && find "$d" -type f \( -name '*.cpp' -o -name '*.h' \); done | sort)

if [ "$fautes" -ne 0 ]; then
    echo "lengths: $fautes fault(s)"
    exit 1
fi
