#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The upgrade of a book of an older format when a newer build opens it: a
# book of N sample appointments (1,000,000 by default) made by the older
# build's xol-base, then, ROUNDS times on a fresh copy (written to the disk
# first), the newer build's xol-ical exporting one day: the first opening
# (the upgrade), the same command again on the upgraded copy (the opening
# alone), and the older build's on its own book. Wall times in seconds.
#   bash bench/miseajour.sh OLD_BUILD_DIR NEW_BUILD_DIR [N] [ROUNDS]
set -euo pipefail
ancien=$(realpath "${1:?ancienne construction}")
nouveau=$(realpath "${2:?nouvelle construction}")
nombre=${3:-1000000}
tours=${4:-3}
racine=$(mktemp -d)
trap 'rm -rf "$racine"' EXIT

"$ancien/xol-base" --exemple "$nombre" "$racine/ancien.mdb" >/dev/null
version_avant=$(sqlite3 "$racine/ancien.mdb" 'PRAGMA user_version')
jour=$(date +%d/%m/%y)

# Seconds of one xol-ical export of today on BOOK, by BUILD.
exporter_jour() {
    local debut fin
    debut=$(date +%s.%N)
    "$1/xol-ical" --carnet "$2" exporter "$racine/jour.ics" --du "$jour" --au "$jour" >/dev/null 2>"$racine/erreurs" ||
        { cat "$racine/erreurs" >&2; exit 1; }
    fin=$(date +%s.%N)
    printf '%.3f' "$(echo "$fin - $debut" | bc)"
}

for ((t = 1; t <= tours; t++)); do
    cp "$racine/ancien.mdb" "$racine/copie.mdb"
    sync
    mise_a_jour=$(exporter_jour "$nouveau" "$racine/copie.mdb")
    version_apres=$(sqlite3 "$racine/copie.mdb" 'PRAGMA user_version')
    ouverture=$(exporter_jour "$nouveau" "$racine/copie.mdb")
    ancienne=$(exporter_jour "$ancien" "$racine/ancien.mdb")
    printf '{"rendez_vous":%d,"format_avant":%s,"format_apres":%s,"mise_a_jour_s":%s,"ouverture_s":%s,"ancien_s":%s,"octets_avant":%d,"octets_apres":%d}\n' \
        "$nombre" "$version_avant" "$version_apres" "$mise_a_jour" "$ouverture" "$ancienne" \
        "$(stat -c %s "$racine/ancien.mdb")" "$(stat -c %s "$racine/copie.mdb")"
done
