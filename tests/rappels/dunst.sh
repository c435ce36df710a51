#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# xol --rappels with a real notification daemon: dunst under Xvfb on a private
# session bus. An appointment 15 minutes and two seconds ahead of the
# program's clock is reminded, shown by dunst, still shown after dunst's own
# delay (a second here) has passed, closed, then read back from dunst's
# history.
#   dunst.sh XOL XOL_BASE SOURCES
set -euo pipefail
xol=$1
base=$2
sources=$3
for outil in dunst dunstctl xvfb-run sqlite3 dbus-run-session; do
    command -v "$outil" >/dev/null || { echo "SKIP: $outil missing"; exit 77; }
done
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
"$base" "$dossier/buro.mdb" >/dev/null
# The program's clock is set by libfaketime: two seconds before the moment.
faketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$faketime" ] || { echo "SKIP: libfaketime missing"; exit 77; }
jour=2027-06-14
heure=10:15:00
# 45 minutes long: the summary says its end.
sqlite3 "$dossier/buro.mdb" "INSERT INTO RendezVous (Date, Heure, \"Libellé\", \"Lieu du rendez-vous\", Duree)
    VALUES ('$jour', '$heure', 'Réunion budget', 'Salle 3', 45)"
# Dunst's own delay, a second for every urgency: a reminder stays past it.
printf '[urgency_low]\ntimeout = 1\n[urgency_normal]\ntimeout = 1\n[urgency_critical]\ntimeout = 1\n' >"$dossier/dunstrc"
export DUNSTRC="$dossier/dunstrc"
export XDG_STATE_HOME="$dossier/etat" XDG_CONFIG_HOME="$dossier/config" XDG_RUNTIME_DIR="$dossier/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export XOL="$xol" CARNET="$dossier/buro.mdb" RESUME="${heure:0:5}–11:00 Réunion budget" FAUX="$faketime"
xvfb-run -a -s "-screen 0 1024x768x24" \
    dbus-run-session --config-file="$sources/tests/rappels/session.conf" -- bash -c '
    set -u
    dunst -config "$DUNSTRC" >/dev/null 2>&1 &
    for _ in $(seq 100); do dunstctl count >/dev/null 2>&1 && break; sleep 0.1; done
    LD_PRELOAD="$FAUX" FAKETIME="@2027-06-14 09:59:58" "$XOL" --rappels --carnet "$CARNET" --avance 15 &
    rappels=$!
    code=1
    for _ in $(seq 200); do
        if [ "$(dunstctl count displayed)" -ge 1 ]; then code=0; break; fi
        sleep 0.1
    done
    [ $code -eq 0 ] || echo "dunst never showed the reminder"
    if [ $code -eq 0 ]; then
        sleep 2.5
        [ "$(dunstctl count displayed)" -ge 1 ] || { code=1; echo "the reminder went by itself"; }
    fi
    dunstctl close-all
    sleep 0.3
    historique=$(dunstctl history)
    kill $rappels
    wait $rappels 2>/dev/null
    # The shared clock libfaketime leaves behind for a killed process.
    rm -f "/dev/shm/faketime_shm_$rappels" "/dev/shm/sem.faketime_sem_$rappels"
    if [ $code -eq 0 ]; then
        /usr/bin/python3 - "$historique" <<PY || code=1
import json, os, sys
vues = json.loads(sys.argv[1])["data"][0]
attendu = os.environ["RESUME"]
trouve = [v for v in vues if v["summary"]["data"] == attendu]
resumes = [v["summary"]["data"] for v in vues]
assert trouve, f"pas de « {attendu} » dans l historique : {resumes}"
assert trouve[0]["appname"]["data"] == "Xol", trouve[0]["appname"]
assert "Salle 3" in trouve[0]["body"]["data"], trouve[0]["body"]
print("dunst a montré :", attendu)
PY
    fi
    exit $code'
