#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The lengths' check itself: on a small tree made here, holding one fault of
# each kind beside what it must let pass, it must fail and name each fault
# alone; on the project's sources it must pass.
set -uo pipefail
ici=$(cd "$(dirname "$0")" && pwd)
script="$ici/../../scripts/longueurs.sh"
arbre=$(mktemp -d)
trap 'rm -rf "$arbre"' EXIT
mkdir -p "$arbre/store" "$arbre/planner"

corps() { for ((i = 0; i < $1; i++)); do echo "    x += $i;"; done; }
{
    echo 'void trop(int a,'
    echo '          int b)'
    echo '{'
    corps 61
    echo '}'
    echo
    echo '// Blank lines and comments do not count.'
    echo 'int juste()'
    echo '{'
    corps 60
    for ((i = 0; i < 10; i++)); do echo; echo '    // a comment'; done
    echo '}'
    echo
    echo '// longueur: one table of cases, read as one.'
    echo 'int permise() {'
    corps 80
    echo '}'
    echo 'int uneLigne() { return 1; }'
    echo 'void declaree(int a,'
    echo '              int b);'
} >"$arbre/store/fonctions.cpp"
{
    for ((i = 0; i < 501; i++)); do echo "int v$i = $i;"; done
} >"$arbre/planner/long.cpp"
{
    for ((i = 0; i < 500; i++)); do echo "int v$i = $i;"; echo; echo "// $i"; done
} >"$arbre/planner/juste.cpp"

sortie=$(bash "$script" "$arbre")
if [ $? -eq 0 ]; then
    echo "the check passed a tree with long pieces"
    exit 1
fi
echo "$sortie"
for attendu in \
    'store/fonctions.cpp:1: 61 lines: void trop(int a,' \
    'planner/long.cpp: 501 lines (at most 500)' \
    'lengths: 2 fault(s)'; do
    if ! grep -qF -- "$attendu" <<<"$sortie"; then
        echo "missing: $attendu"
        exit 1
    fi
done

bash "$script" "$ici/../.."
