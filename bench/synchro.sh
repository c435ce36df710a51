#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One round of xol-ical synchroniser on a book of N appointments (100,000 by
# default) connected to a Radicale of its own on 127.0.0.1, GNOME Keyring on a
# private bus: the time and the CPU of a round with nothing changed (the
# whole round, vdirsyncer included), then of one with 50 changes made on the
# server's side by another device. Everything lives in a temporary folder.
#   bash bench/synchro.sh BUILD_DIR [N] [ROUNDS]
set -euo pipefail
construction=$(realpath "${1:?dossier de construction}")
nombre=${2:-100000}
tours=${3:-5}
source "$(dirname "$0")/serveur.sh"
bus_prive "$0" "$@"
dossier_et_trousseau

port=$(port_libre)
echo "u:mdp" >"$racine/utilisateurs"
configurer_radicale "$port"
collection=$racine/stockage/collection-root/u/agenda
mkdir -p "$collection"
echo '{"tag": "VCALENDAR"}' >"$collection/.Radicale.props"

"$construction/xol-base" --exemple "$nombre" "$racine/buro.mdb"
# The server holds the book's events already, as after a first sync: written
# straight into its storage, one file an event, as Radicale keeps them.
mkdir -p "$racine/export"
"$construction/xol-ical" --carnet "$racine/buro.mdb" miroir "$racine/export" >/dev/null
cp "$racine"/export/*.ics "$collection/" 2>/dev/null || find "$racine/export" -name '*.ics' -exec cp -t "$collection" {} +
rm -rf "$racine/export"
radicale --config "$racine/radicale.conf" &
attendre_port "$port"

debut=$(date +%s.%N)
printf 'mdp\n' | "$construction/xol-ical" --carnet "$racine/buro.mdb" compte "http://127.0.0.1:$port/" u \
    --collection agenda --mot-de-passe-entree >"$racine/compte.log" 2>&1 ||
    grep -q "est relié" "$racine/compte.log" || { cat "$racine/compte.log"; exit 1; }
# A first listing of a large calendar may outlast one round's time limit:
# the next rounds carry on from what vdirsyncer kept.
essais=1
until "$construction/xol-ical" --carnet "$racine/buro.mdb" synchroniser >"$racine/tour.log" 2>&1; do
    essais=$((essais + 1))
    [ "$essais" -le 6 ] || { cat "$racine/tour.log"; exit 1; }
done
echo "premier tour ($nombre rendez-vous, déjà sur le serveur) : $(echo "$(date +%s.%N) - $debut" | bc) s, $essais tour(s)"
echo "rendez-vous dans le carnet après le premier tour : $(sqlite3 "$racine/buro.mdb" 'SELECT count(*) FROM RendezVous')"

mesurer() {
    local sortie
    sortie=$( { /usr/bin/time -f '%e %U %S' "$construction/xol-ical" --carnet "$racine/buro.mdb" synchroniser >/dev/null; } 2>&1)
    echo "$sortie" | tail -n 1
}
echo "tour sans changement : secondes, CPU utilisateur et système (xol-ical, vdirsyncer, secret-tool)"
for _ in $(seq "$tours"); do mesurer; done
echo "tour avec 50 rendez-vous changés sur le serveur :"
for _ in $(seq "$tours"); do
    n=0
    for f in $(ls "$collection" | grep '\.ics$' | shuf -n 50); do
        sed -i "s/^SUMMARY:/SUMMARY:modifié $RANDOM /" "$collection/$f"
        n=$((n + 1))
    done
    rm -rf "$collection/.Radicale.cache"
    mesurer
done
