#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An office on one Radicale: P books (20 by default) connected with xol-ical
# compte to one shared calendar of N appointments (10,000), each account in an
# htpasswd file, a rights file giving the team read-write to the calendar,
# GNOME Keyring on a private bus, everything on 127.0.0.1 in a temporary
# folder. Timed (wall time of xol-ical synchroniser, vdirsyncer included) and
# Radicale's CPU over each (from /proc/PID/stat):
#   - one book's round with nothing changed anywhere;
#   - one book's round after another book made C changes (50) and synced;
#   - the whole office: every book makes C changes, then rounds of every
#     book syncing, J at once (4), until all books hold the same.
#   bash bench/bureau.sh BUILD_DIR [P] [N] [C] [ROUNDS]      (J: XOL_BENCH_ENSEMBLE)
set -euo pipefail
construction=$(realpath "${1:?dossier de construction}")
carnets=${2:-20}
nombre=${3:-10000}
changements=${4:-50}
tours=${5:-5}
ensemble=${XOL_BENCH_ENSEMBLE:-4}
source "$(dirname "$0")/serveur.sh"
bus_prive "$0" "$@"
dossier_et_trousseau
export TZ=UTC

utilisateur() { if [ "$1" -eq 1 ]; then echo secretaire; else echo "praticien$1"; fi; }
port=$(port_libre)
equipe=$(for i in $(seq "$carnets"); do utilisateur "$i"; done | paste -sd'|')
for i in $(seq "$carnets"); do echo "$(utilisateur "$i"):mdp$i"; done >"$racine/utilisateurs"
# As docs/bureau/radicale-droits, for this office.
cat >"$racine/droits" <<FIN
[racine]
user: .+
collection:
permissions: R
[principal]
user: .+
collection: {user}
permissions: RW
[bureau-equipe]
user: $equipe
collection: secretaire/bureau
permissions: rw
FIN
configurer_radicale "$port"
collection=$racine/stockage/collection-root/secretaire/bureau
mkdir -p "$collection"
echo '{"tag": "VCALENDAR", "D:displayname": "Bureau"}' >"$collection/.Radicale.props"
# The calendar's events written straight into the server's storage, one file
# an event, as Radicale keeps them.
"$construction/xol-base" --exemple "$nombre" "$racine/modele.mdb"
mkdir -p "$racine/export"
"$construction/xol-ical" --carnet "$racine/modele.mdb" miroir "$racine/export" >/dev/null
find "$racine/export" -name '*.ics' -exec cp -t "$collection" {} +
rm -rf "$racine/export" "$racine/modele.mdb"
radicale --config "$racine/radicale.conf" &
radicale=$!
attendre_port "$port"
hz=$(getconf CLK_TCK)
cpuRadicale() { awk '{print $14 + $15}' "/proc/$radicale/stat"; }
carnet() { echo "$racine/carnets/$1/buro.mdb"; }

# Runs "xol-ical --carnet BOOK ARGS..." for each book of a list, J at once;
# each one's wall time goes to $racine/duree.BOOK, its output to $racine/sortie.BOOK.
enParallele() {
    local commande=$1
    shift
    local pids=()
    for i in "$@"; do
        while [ "$(jobs -rp | wc -l)" -ge $((ensemble + 2)) ]; do wait -n || true; done
        (
            debut=$(date +%s.%N)
            code=0
            $commande "$i" >"$racine/sortie.$i" 2>&1 || code=$?
            echo "$(echo "$(date +%s.%N) - $debut" | bc) $code" >"$racine/duree.$i"
        ) &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || true; done
}
relier() {
    local uid
    uid=$(utilisateur "$1")
    local collection=/secretaire/bureau/
    [ "$1" -eq 1 ] && collection=bureau
    printf 'mdp%s\n' "$1" | "$construction/xol-ical" --carnet "$(carnet "$1")" compte "http://127.0.0.1:$port/" "$uid" \
        --collection "$collection" --mot-de-passe-entree
}
synchroniser() { "$construction/xol-ical" --carnet "$(carnet "$1")" synchroniser; }
# Median and worst of numbers, one a line.
resume() { sort -n | awk '{v[NR]=$1} END {printf "médiane %.2f, pire %.2f (%d)\n", (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2), v[NR], NR}'; }

# C changes in a book: a third moved, a third deleted, a third added, on
# appointments no other book touches (a slice of its own, the books holding
# the same events in the same order after each turn; P x 2C must stay under
# the events not added by a turn, or the last books delete fewer than they add).
changer() {
    local i=$1 tour=$2 tiers=$((changements / 3))
    local decalage=$(( (i - 1) * changements * 2 ))
    sqlite3 "$(carnet "$i")" "
        UPDATE RendezVous SET Heure = '$(printf '%02d:%02d:00' $((6 + tour % 12)) $((i % 60)))'
            WHERE Id IN (SELECT Id FROM RendezVous WHERE Uid NOT LIKE 'bureau-%' ORDER BY Uid LIMIT $((changements - 2 * tiers)) OFFSET $decalage);
        DELETE FROM RendezVous WHERE Id IN (SELECT Id FROM RendezVous WHERE Uid NOT LIKE 'bureau-%' ORDER BY Uid
            LIMIT $tiers OFFSET $((decalage + changements)));"
    for j in $(seq "$tiers"); do
        sqlite3 "$(carnet "$i")" "INSERT INTO RendezVous (Date, Heure, \"Libellé\", Uid)
            VALUES (date('2027-02-01', '+$((j % 28)) days'), '07:30:00', 'Bureau $i-$tour-$j', 'bureau-$i-$tour-$j@xol')"
    done
}

for i in $(seq "$carnets"); do
    mkdir -p "$racine/carnets/$i"
    "$construction/xol-base" "$(carnet "$i")"
done
# A connection refused by a server too busy to answer in time (the others'
# first listings) leaves nothing behind: made again.
# One whose first round failed is connected all the same: the next rounds
# carry on.
relie() { [ -e "$XDG_CONFIG_HOME/xol/synchro/$(printf %s "$(carnet "$1")" | sha1sum | cut -c1-16)/vdirsyncer.conf" ]; }
relierEncore() { for _ in 1 2 3; do relier "$1" && return 0; relie "$1" && return 0; done; return 1; }
# The first book alone: its first listing fills Radicale's cache of the
# calendar's events, which every other listing then reads.
debut=$(date +%s.%N)
relier 1 >"$racine/sortie.1" 2>&1 || { cat "$racine/sortie.1"; exit 1; }
echo "premier carnet relié, $nombre rendez-vous reçus : $(echo "$(date +%s.%N) - $debut" | bc) s"
# The others one after another: vdirsyncer's discovery of a shared calendar
# lists it with a WebDAV listing, which Radicale answers in a time growing as
# the square of its events, and several at once outlast compte's limit.
debut=$(date +%s.%N)
for i in $(seq 2 "$carnets"); do
    d=$(date +%s.%N)
    code=0
    relierEncore "$i" >"$racine/sortie.$i" 2>&1 || code=$?
    echo "$(echo "$(date +%s.%N) - $d" | bc) $code" >"$racine/duree.$i"
done
echo "$((carnets - 1)) autres carnets reliés, l'un après l'autre : $(echo "$(date +%s.%N) - $debut" | bc) s ($(cut -d' ' -f1 "$racine"/duree.* | resume))"
for i in $(seq 2 "$carnets"); do
    [ "$(cut -d' ' -f2 "$racine/duree.$i")" = 0 ] || { echo "carnet $i non relié : $(tail -n 1 "$racine/sortie.$i")"; exit 1; }
done
# A first listing of a large calendar may outlast one round's time limit:
# the next rounds carry on from what vdirsyncer kept.
for essai in 1 2 3 4 5 6; do
    enParallele synchroniser $(seq "$carnets")
    echoues=$(cat "$racine"/duree.* | awk '$2 != 0' | wc -l)
    [ "$echoues" -eq 0 ] && break
done
echo "rendez-vous du carnet 1 : $(sqlite3 "$(carnet 1)" 'SELECT count(*) FROM RendezVous')"

mesurer() {
    local avant apres
    avant=$(cpuRadicale)
    debut=$(date +%s.%N)
    synchroniser "$1" >"$racine/sortie.mesure" 2>&1 || echo "sortie $? : $(tail -n 1 "$racine/sortie.mesure")" >&2
    apres=$(cpuRadicale)
    echo "$(echo "$(date +%s.%N) - $debut" | bc) $(echo "($apres - $avant) / $hz" | bc -l)"
}
echo "tour d'un carnet, rien de changé (secondes, CPU de Radicale en secondes) :"
: >"$racine/calmes"
for _ in $(seq "$tours"); do mesurer 1 | tee -a "$racine/calmes"; done
echo "  durée : $(cut -d' ' -f1 "$racine/calmes" | resume) ; Radicale : $(cut -d' ' -f2 "$racine/calmes" | resume)"

echo "tour d'un carnet après $changements changements faits par un autre carnet :"
: >"$racine/apres"
for tour in $(seq "$tours"); do
    autre=$((2 + tour % (carnets - 1)))
    changer "$autre" "$tour"
    synchroniser "$autre" >/dev/null 2>&1 || true
    mesurer 1 | tee -a "$racine/apres"
done
echo "  durée : $(cut -d' ' -f1 "$racine/apres" | resume) ; Radicale : $(cut -d' ' -f2 "$racine/apres" | resume)"

# Every book in step first: each one's slice is counted in the same order.
for _ in 1 2 3; do enParallele synchroniser $(seq "$carnets"); done
echo "le bureau entier : chacun des $carnets carnets fait $changements changements, puis tous synchronisent ($ensemble à la fois) :"
for i in $(seq "$carnets"); do changer "$i" $((tours + 1)); done
for tour in 1 2 3 4 5 6; do
    avant=$(cpuRadicale)
    debut=$(date +%s.%N)
    rm -f "$racine"/duree.*
    enParallele synchroniser $(seq "$carnets")
    mur=$(echo "$(date +%s.%N) - $debut" | bc)
    radicaleTour=$(echo "($(cpuRadicale) - $avant) / $hz" | bc -l)
    refus=$(cat "$racine"/duree.* | awk '$2 != 0' | wc -l)
    for f in "$racine"/duree.*; do
        [ "$(cut -d' ' -f2 "$f")" = 0 ] || echo "  carnet ${f##*.} : $(tail -n 1 "$racine/sortie.${f##*.}")"
    done
    printf '  tour %d : %.1f s en tout, Radicale %.1f s CPU, %d sortie(s) non nulle(s) ; un carnet : %s\n' "$tour" "$mur" \
        "$radicaleTour" "$refus" "$(cat "$racine"/duree.* | cut -d' ' -f1 | resume)"
    comptes=$(for i in $(seq "$carnets"); do sqlite3 "$(carnet "$i")" 'SELECT count(*), total(length(Heure || "Libellé")) FROM RendezVous'; done | sort -u | wc -l)
    [ "$refus" -eq 0 ] && [ "$comptes" -eq 1 ] && break
done
echo "rendez-vous de chaque carnet à la fin : $(sqlite3 "$(carnet 1)" 'SELECT count(*) FROM RendezVous') ($comptes contenu(s) différent(s))"
