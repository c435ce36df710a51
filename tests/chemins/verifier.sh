#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The programs' library search path: an empty or relative entry of RUNPATH
# is searched from the working directory, where a book's folder may hold
# anything. Every entry must be absolute or start with $ORIGIN.
set -uo pipefail
faute=0
for programme in "$@"; do
    chemin=$(readelf -d "$programme" | sed -n 's/.*(R\(UN\)\?PATH).*\[\(.*\)\]$/\2/p')
    [ -z "$chemin" ] && continue
    IFS=':' read -r -a entrees <<<"$chemin:"
    for entree in "${entrees[@]}"; do
        case "$entree" in
        /* | '$ORIGIN' | '$ORIGIN'/*) ;;
        *)
            echo "$programme: RUNPATH entry '$entree' is searched from the working directory ($chemin)"
            faute=1
            ;;
        esac
    done
done
exit $faute
