#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Xol's Debian package (scripts/paquet.sh) and checks it: its fields and
# its files, lintian, then an install on this machine, the installed programs,
# manual pages, desktop entry and AppStream metadata, and a removal that must
# leave no file of the package behind. Needs root or sudo (apt-get, dpkg).
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echec() {
    echo "verifier-paquet : $*" >&2
    exit 1
}

echo "== Paquet : construction"
paquet=$(bash scripts/paquet.sh | tail -n 1)
[ -f "$paquet" ] || echec "scripts/paquet.sh n'a pas donné de paquet (« $paquet »)"
paquet=$(realpath "$paquet")
echo "$paquet"

echo "== Paquet : champs"
champ() { dpkg-deb -f "$paquet" "$1"; }
[ "$(champ Package)" = xol ] || echec "nom du paquet : $(champ Package)"
version=$(sed -n 's/^project(Xol VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] && [ "$(champ Version)" = "$version" ] ||
    echec "version du paquet $(champ Version), celle du projet « $version »"
for c in Maintainer Section Description; do
    [ -n "$(champ "$c")" ] || echec "champ $c vide"
done
# Depends: what dpkg-shlibdeps found in the binaries, and what Qt loads only
# at run time.
dependances=$(champ Depends)
for d in libqt6core6 libqt6widgets6 libqt6sql6 libsqlite3-0 libical3 libc6 \
    libqt6sql6-sqlite fonts-comic-neue qt6-translations-l10n; do
    grep -Eq "(^|, )$d( |,|$)" <<<"$dependances" || echec "Depends sans $d : $dependances"
done
grep -q vdirsyncer <<<"$(champ Suggests)" || echec "Suggests sans vdirsyncer"
# A new version of the project needs its entry in paquet/changelog (lintian
# does not compare them).
entree=$(dpkg-deb --fsys-tarfile "$paquet" | tar -xO ./usr/share/doc/xol/changelog.gz | zcat | head -n 1)
[[ "$entree" == "xol ($version) "* ]] || echec "paquet/changelog commence par « $entree », la version est $version"

echo "== Paquet : fichiers"
# Exactly these files, no more, no fewer (directories aside).
attendus=(
    ./etc/xdg/autostart/xol-rappels.desktop
    ./usr/bin/xol
    ./usr/bin/xol-base
    ./usr/bin/xol-ical
    ./usr/lib/systemd/user/xol-synchro.service
    ./usr/lib/systemd/user/xol-synchro.timer
    ./usr/share/applications/org.example.xol.desktop
    ./usr/share/dbus-1/services/org.example.xol.service
    ./usr/share/doc/xol/changelog.gz
    ./usr/share/doc/xol/copyright
    ./usr/share/icons/hicolor/128x128/apps/xol.png
    ./usr/share/icons/hicolor/32x32/apps/xol.png
    ./usr/share/man/man1/xol-base.1.gz
    ./usr/share/man/man1/xol-ical.1.gz
    ./usr/share/man/man1/xol.1.gz
    ./usr/share/metainfo/org.example.xol.metainfo.xml
)
contenu=$(dpkg-deb --fsys-tarfile "$paquet" | tar -t)
fichiers=$(grep -v '/$' <<<"$contenu" | LC_ALL=C sort)
dossiers=$(grep '/$' <<<"$contenu" | sed 's|/$||')
difference=$(diff <(printf '%s\n' "${attendus[@]}" | LC_ALL=C sort) <(printf '%s\n' "$fichiers")) ||
    echec "les fichiers du paquet ne sont pas ceux attendus (< attendu, > dans le paquet) :
$difference"
# Compressed as Debian wants (gzip -9n): best compression, no file name and no
# time in the header, so that a rebuild gives the same bytes. lintian does not
# look at this.
while read -r f; do
    read -r _ _ _ drapeaux t1 t2 t3 t4 extra _ < <(dpkg-deb --fsys-tarfile "$paquet" | tar -xO "$f" | head -c 10 | od -An -tu1)
    ((drapeaux & 8)) && echec "$f garde le nom du fichier compressé (gzip sans -n)"
    ((t1 + t2 + t3 + t4)) && echec "$f garde une date (gzip sans -n)"
    ((extra == 2)) || echec "$f n'est pas compressé au mieux (gzip sans -9)"
done < <(grep '\.gz$' <<<"$fichiers")

echo "== Paquet : lintian"
# No error and no warning (the remaining notes are listed in the README).
lintian --fail-on error,warning --tag-display-limit 0 "$paquet" ||
    echec "lintian trouve une erreur ou un avertissement"

echo "== Paquet : installation"
if dpkg-query -W -f='${Status}' xol 2>/dev/null | grep -q "ok installed"; then
    echec "xol est déjà installé : cette vérification l'installerait puis le retirerait"
fi
# The package's directories that the machine did not have: they must go with it.
nouveaux=()
while read -r d; do
    [ -n "$d" ] && [ ! -e "/${d#./}" ] && nouveaux+=("/${d#./}")
done <<<"$dossiers"
installe=0
# dpkg forgets a removed package that had no conffiles: apt then knows no xol.
connu() { dpkg-query -W -f='${Status}' xol 2>/dev/null | grep -Eq "ok (installed|config-files|half|unpacked)"; }
retirer() {
    if ((installe)) && connu; then
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq xol >/dev/null || true
    fi
}
trap retirer EXIT
installe=1
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$paquet" >/dev/null
dpkg-query -W -f='${Status}' xol | grep -q "install ok installed" || echec "xol n'est pas installé"

echo "== Paquet : programmes installés"
# The whole output is read before grep looks at it: grep -q stops at its first
# match, and under pipefail the writer's SIGPIPE on a long help failed the line.
aide() { "$@" 2>&1 || echec "$* a échoué"; }
# --help answers in a terminal without any display.
grep -q -- "--carnet-personnel" <<<"$(aide env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/xol --help)" ||
    echec "xol --help"
grep -q "restaurer" <<<"$(aide /usr/bin/xol-ical --help)" || echec "xol-ical --help"
grep -q -- "--exemple" <<<"$(aide /usr/bin/xol-base --help)" || echec "xol-base --help"
# The installed tools on a real book: Qt's SQLite driver and libical at work.
essai=$(mktemp -d)
trap 'rm -rf "$essai"; retirer' EXIT
/usr/bin/xol-base --exemple 5 "$essai/buro.mdb"
bilan=$(cd "$essai" && /usr/bin/xol-ical exporter "$essai/carnet.ics" 2>&1)
[ "$bilan" = "5 rendez-vous exporté(s)." ] || echec "xol-ical exporter : $bilan"
[ "$(grep -c '^BEGIN:VEVENT' "$essai/carnet.ics")" = 5 ] || echec "l'export n'a pas cinq événements"

echo "== Paquet : pages de manuel, entrée du bureau, métadonnées AppStream"
for page in xol xol-base xol-ical; do
    # Any other copy (an install under /usr/local) may come first.
    chemin=/usr/share/man/man1/$page.1.gz
    grep -qxF "$chemin" <<<"$(man -aw "$page")" || echec "man -w $page ne trouve pas $chemin"
    # groff's warnings, and those of man as lintian runs it.
    alertes=$(zcat "$chemin" | groff -ww -z -K utf8 -man 2>&1)
    alertes+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$chemin" 2>&1 >/dev/null)
    [ -z "$alertes" ] || echec "la page $page a des défauts :
$alertes"
done
entree=/usr/share/applications/org.example.xol.desktop
sortie=$(desktop-file-validate "$entree" /etc/xdg/autostart/xol-rappels.desktop 2>&1) && [ -z "$sortie" ] ||
    echec "desktop-file-validate :
$sortie"
# The sync's user units as systemd reads them, their program and manual page installed.
systemd-analyze verify /usr/lib/systemd/user/xol-synchro.service /usr/lib/systemd/user/xol-synchro.timer ||
    echec "systemd-analyze verify xol-synchro"
metainfo=/usr/share/metainfo/org.example.xol.metainfo.xml
# --strict: its notes fail too (a missing content rating is only a note).
appstreamcli validate --no-net --strict "$metainfo" || echec "appstreamcli validate"
# What the metadata names is what the package installed.
lanceur=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ "/usr/share/applications/$lanceur" = "$entree" ] || echec "la métadonnée lance « $lanceur »"
binaires=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$metainfo" | sort | tr '\n' ' ')
[ "$binaires" = "xol xol-base xol-ical " ] || echec "binaires de la métadonnée : $binaires"

echo "== Paquet : retrait"
restes() {
    local f
    while read -r f; do
        [ -n "$f" ] && { [ -e "/${f#./}" ] || [ -L "/${f#./}" ]; } && echo "/${f#./}"
    done <<<"$fichiers"
    for f in "${nouveaux[@]}"; do
        [ -e "$f" ] && echo "$f/"
    done
    return 0
}
# A removal leaves only the package's conffiles (the autostart entry); a purge
# leaves nothing.
conffiles=$(dpkg-deb --ctrl-tarfile "$paquet" | tar -xO ./conffiles 2>/dev/null || true)
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq xol >/dev/null
laisses=$(restes | grep -vxF -f <(printf '%s\n' "$conffiles" | sed '/^$/d') || true)
[ -z "$laisses" ] || echec "après apt-get remove, il reste :
$laisses"
if connu; then
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq xol >/dev/null
fi
installe=0
laisses=$(restes)
[ -z "$laisses" ] || echec "après apt-get purge, il reste :
$laisses"
etat=$(dpkg-query -W -f='${Status}' xol 2>/dev/null || true)
[ -z "$etat" ] || [[ "$etat" == *not-installed ]] || echec "xol est encore dans l'état « $etat »"
echo "Paquet vérifié : $paquet"
