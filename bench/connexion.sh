#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Connecting a book to a calendar another account shares, given by its path,
# on a Radicale of its own holding N events (10,000 by default): the time of
# xol-ical compte (its first round, the whole download, included), then of the
# discovery step alone as compte runs it, vdirsyncer's discover with and
# without its listing of the calendar. GNOME Keyring on a private bus;
# everything lives in a temporary folder.
#   bash bench/connexion.sh BUILD_DIR [N] [ROUNDS]
set -euo pipefail
construction=$(realpath "${1:?dossier de construction}")
nombre=${2:-10000}
tours=${3:-3}
source "$(dirname "$0")/serveur.sh"
bus_prive "$0" "$@"
dossier_et_trousseau

port=$(port_libre)
printf 'secretaire:mdp\ndupont:mdp\n' >"$racine/utilisateurs"
cat >"$racine/droits" <<FIN
[racine]
user: .+
collection:
permissions: R
[principal]
user: .+
collection: {user}
permissions: RW
[bureau]
user: dupont
collection: secretaire/bureau
permissions: rw
[siens]
user: .+
collection: {user}/[^/]+
permissions: rw
FIN
configurer_radicale "$port"
collection=$racine/stockage/collection-root/secretaire/bureau
mkdir -p "$collection" "$racine/stockage/collection-root/dupont"
echo '{"tag": "VCALENDAR", "D:displayname": "Bureau"}' >"$collection/.Radicale.props"
"$construction/xol-base" --exemple "$nombre" "$racine/source.mdb"
mkdir -p "$racine/export"
"$construction/xol-ical" --carnet "$racine/source.mdb" miroir "$racine/export" >/dev/null
find "$racine/export" -name '*.ics' -exec cp -t "$collection" {} +
rm -rf "$racine/export"
radicale --config "$racine/radicale.conf" &
attendre_port "$port"

echo "xol-ical compte (la découverte et le premier tour, $nombre événements téléchargés) : secondes"
for i in $(seq "$tours"); do
    "$construction/xol-base" "$racine/carnet$i.mdb"
    debut=$(date +%s.%N)
    printf 'mdp\n' | "$construction/xol-ical" --carnet "$racine/carnet$i.mdb" compte "http://127.0.0.1:$port/" dupont \
        --collection /secretaire/bureau/ --mot-de-passe-entree >"$racine/compte.log" 2>&1 ||
        grep -q "est relié" "$racine/compte.log" || { cat "$racine/compte.log"; exit 1; }
    echo "$(echo "$(date +%s.%N) - $debut" | bc)"
done
configuration=$(ls "$XDG_CONFIG_HOME"/xol/synchro/*/vdirsyncer.conf | head -n 1)
for liste in --list --no-list; do
    echo "vdirsyncer discover $liste (l'étape de la découverte seule) : secondes"
    for _ in $(seq "$tours"); do
        rm -rf "$collection/.Radicale.cache"
        debut=$(date +%s.%N)
        VDIRSYNCER_CONFIG=$configuration vdirsyncer discover $liste xol >/dev/null 2>&1
        echo "$(echo "$(date +%s.%N) - $debut" | bc)"
    done
done
