#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Xol's Debian packages (scripts/paquet.sh: debhelper, source and
# binary) and checks them: their fields and files, the maintainer scripts,
# lintian on the source and the binaries; then the package's autopkgtest,
# run by autopkgtest on this machine (its null testbed installs the package
# here), the installed manual pages, desktop entries, MIME type and units,
# and a removal that must leave no file of the package behind. Needs root or
# sudo (apt-get, dpkg). The package is always purged at the end, once dpkg's
# lock is free, even when a check fails or the run is interrupted.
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
sorties=$(dirname "$paquet")
echo "$paquet"
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
architecture=$(dpkg-architecture -q DEB_HOST_ARCH)
source_paquet=$sorties/xol_$version.dsc
symboles=$sorties/xol-dbgsym_${version}_$architecture.deb
[ -f "$source_paquet" ] || echec "pas de paquet source $source_paquet"
[ -f "$symboles" ] || echec "pas de paquet de symboles $symboles"

echo "== Paquet : champs"
champ() { dpkg-deb -f "$paquet" "$1"; }
[ "$(champ Package)" = xol ] || echec "nom du paquet : $(champ Package)"
projet=$(sed -n 's/^project(Xol VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
# The project's version and Debian's first revision of it.
[ "$version" = "$projet-1" ] || echec "debian/changelog est à $version, le projet à $projet"
[ "$(champ Version)" = "$version" ] || echec "version du paquet $(champ Version), celle de debian/changelog $version"
for c in Maintainer Section Description Homepage; do
    [ -n "$(champ "$c")" ] || echec "champ $c vide"
done
# Debian's descriptions are English: no French word nor accent, the
# interface's language said.
description=$(champ Description)
grep -qi "appointment" <<<"$description" || echec "la description n'est pas en anglais : $description"
if grep -Pq '[À-ÿ]|rendez-vous|carnet|semainier' <<<"$description"; then
    echec "la description a du français : $description"
fi
grep -q "interface is in French" <<<"$description" || echec "la description ne dit pas que l'interface est en français"
# Depends: what dpkg-shlibdeps found in the binaries, and what Qt loads only
# at run time.
dependances=$(champ Depends)
for d in libqt6core6 libqt6widgets6 libqt6sql6 libsqlite3-0 libical3 libc6 \
    libqt6sql6-sqlite fonts-comic-neue qt6-translations-l10n; do
    grep -Eq "(^|, )$d( |,|$)" <<<"$dependances" || echec "Depends sans $d : $dependances"
done
grep -q vdirsyncer <<<"$(champ Suggests)" || echec "Suggests sans vdirsyncer"
# Debian's changelog, at this version; upstream's is not carried twice.
entree=$(dpkg-deb --fsys-tarfile "$paquet" | tar -xO ./usr/share/doc/xol/changelog.Debian.gz | zcat | head -n 1)
[[ "$entree" == "xol ($version) "* ]] || echec "changelog.Debian commence par « $entree », la version est $version"
# The debug symbols of the three programs, by their build ids.
liste_symboles=$(dpkg-deb -c "$symboles")
for programme in xol xol-base xol-ical; do
    id=$(dpkg-deb --fsys-tarfile "$paquet" | tar -xO "./usr/bin/$programme" >"$sorties/programme.tmp" &&
        readelf -n "$sorties/programme.tmp" | sed -n 's/.*Build ID: //p')
    rm -f "$sorties/programme.tmp"
    [ -n "$id" ] || echec "$programme n'a pas d'identifiant de construction"
    grep -q "/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug$" <<<"$liste_symboles" ||
        echec "xol-dbgsym n'a pas les symboles de $programme"
done

echo "== Paquet : scripts du responsable"
# The package never enables a user unit: xol-ical compte enables the timer
# for its own user. No maintainer script enables, starts or stops one, and
# no unit is shipped already enabled.
scripts=$(dpkg-deb --ctrl-tarfile "$paquet" | tar -t | grep -E '^\./(pre|post)(inst|rm)$' || true)
for s in $scripts; do
    contenu_script=$(dpkg-deb --ctrl-tarfile "$paquet" | tar -xO "$s")
    if grep -Eq 'deb-systemd-helper +(--[a-z-]+ +)*--user|systemctl +(--[a-z-]+ +)*--user|--global' <<<"$contenu_script"; then
        echec "le script $s touche aux unités de l'utilisateur :
$(grep -E 'deb-systemd-helper|systemctl' <<<"$contenu_script")"
    fi
done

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
    ./usr/share/applications/xol-carnet.desktop
    ./usr/share/dbus-1/services/org.example.xol.service
    ./usr/share/doc/xol/changelog.Debian.gz
    ./usr/share/doc/xol/copyright
    ./usr/share/icons/hicolor/scalable/apps/xol.svg
    ./usr/share/man/fr/man1/xol-base.1.gz
    ./usr/share/man/fr/man1/xol-ical.1.gz
    ./usr/share/man/fr/man1/xol.1.gz
    ./usr/share/lintian/overrides/xol
    ./usr/share/man/man1/xol-base.1.gz
    ./usr/share/man/man1/xol-ical.1.gz
    ./usr/share/man/man1/xol.1.gz
    ./usr/share/metainfo/org.example.xol.metainfo.xml
    ./usr/share/mime/packages/xol-carnet.xml
)
for taille in 16 24 32 48 64 128 256; do
    attendus+=("./usr/share/icons/hicolor/${taille}x${taille}/apps/xol.png")
done
contenu=$(dpkg-deb --fsys-tarfile "$paquet" | tar -t)
fichiers=$(grep -v '/$' <<<"$contenu" | LC_ALL=C sort)
dossiers=$(grep '/$' <<<"$contenu" | sed 's|/$||')
difference=$(diff <(printf '%s\n' "${attendus[@]}" | LC_ALL=C sort) <(printf '%s\n' "$fichiers")) ||
    echec "les fichiers du paquet ne sont pas ceux attendus (< attendu, > dans le paquet) :
$difference"
grep -qx '/etc/xdg/autostart/xol-rappels.desktop' <<<"$(dpkg-deb --ctrl-tarfile "$paquet" | tar -xO ./conffiles)" ||
    echec "l'entrée de démarrage des rappels n'est pas un conffile"
# Each icon at its size.
extrait=$(mktemp -d)
trap 'rm -rf "$extrait"' EXIT
dpkg-deb -x "$paquet" "$extrait"
for taille in 16 24 32 48 64 128 256; do
    mesure=$(identify -format '%wx%h' "$extrait/usr/share/icons/hicolor/${taille}x${taille}/apps/xol.png")
    [ "$mesure" = "${taille}x${taille}" ] || echec "l'icône de $taille pixels mesure $mesure"
done
# Compressed as Debian wants (gzip -9n): best compression, no file name and no
# time in the header, so that a rebuild gives the same bytes. lintian does not
# look at this.
while read -r f; do
    read -r _ _ _ drapeaux t1 t2 t3 t4 extra _ < <(head -c 10 "$extrait/${f#./}" | od -An -tu1)
    ((drapeaux & 8)) && echec "$f garde le nom du fichier compressé (gzip sans -n)"
    ((t1 + t2 + t3 + t4)) && echec "$f garde une date (gzip sans -n)"
    ((extra == 2)) || echec "$f n'est pas compressé au mieux (gzip sans -9)"
done < <(grep '\.gz$' <<<"$fichiers")
# The six manual pages: groff's warnings, and those of man as lintian runs it.
for chemin in "$extrait"/usr/share/man/man1/*.gz "$extrait"/usr/share/man/fr/man1/*.gz; do
    alertes=$(zcat "$chemin" | groff -ww -z -K utf8 -man 2>&1)
    alertes+=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$chemin" 2>&1 >/dev/null)
    [ -z "$alertes" ] || echec "la page ${chemin#"$extrait"} a des défauts :
$alertes"
done
# The English pages are English, the French ones French.
for page in xol xol-base xol-ical; do
    grep -q '^\.SH "SEE ALSO"' <<<"$(zcat "$extrait/usr/share/man/man1/$page.1.gz")" ||
        echec "man1/$page.1 n'est pas en anglais"
    grep -q '^\.SH "VOIR AUSSI"' <<<"$(zcat "$extrait/usr/share/man/fr/man1/$page.1.gz")" ||
        echec "fr/man1/$page.1 n'est pas en français"
done
rm -rf "$extrait"
trap - EXIT

echo "== Paquet : lintian"
# No error and no warning, pedantic, on the source package and both binary
# packages (the remaining notes are listed in the README).
lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$source_paquet" "$paquet" "$symboles" ||
    echec "lintian trouve une erreur ou un avertissement"

echo "== Paquet : autopkgtest"
if dpkg-query -W -f='${Status}' xol 2>/dev/null | grep -q "ok installed"; then
    echec "xol est déjà installé : cette vérification l'installerait puis le retirerait"
fi
# The package's directories that the machine did not have: they must go with it.
nouveaux=()
while read -r d; do
    [ -n "$d" ] && [ ! -e "/${d#./}" ] && nouveaux+=("/${d#./}")
done <<<"$dossiers"
# dpkg forgets a removed package that had no conffiles: apt then knows no xol.
connu() { dpkg-query -W -f='${Status}' xol 2>/dev/null | grep -Eq "ok (installed|config-files|half|unpacked)|reinst-required"; }
# apt-get waits for dpkg's lock (another apt-get, an unattended upgrade)
# instead of failing half-way.
apt() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" >/dev/null; }
# Whatever happens from here (a failed check, ^C), xol is purged, even half
# installed or half removed.
essai=$(mktemp -d)
retirer() {
    local code=$?
    trap - EXIT INT TERM
    if connu; then
        apt purge xol || $sudo dpkg --purge --force-remove-reinstreq xol >/dev/null || true
    fi
    rm -rf "$essai"
    exit $code
}
trap retirer EXIT INT TERM
# The package's own test (debian/tests) with its dependencies, on this
# machine: autopkgtest's null testbed installs the built package here.
autopkgtest --quiet "$paquet" "$source_paquet" -- null >"$essai/autopkgtest.log" 2>&1 || {
    cat "$essai/autopkgtest.log" >&2
    echec "autopkgtest a échoué"
}
grep -Eq '^programmes +PASS' "$essai/autopkgtest.log" || {
    cat "$essai/autopkgtest.log" >&2
    echec "autopkgtest n'a pas passé le test programmes"
}
dpkg-query -W -f='${Status}' xol | grep -q "install ok installed" || echec "xol n'est pas installé"
[ "$(dpkg-query -W -f='${Version}' xol)" = "$version" ] || echec "autopkgtest n'a pas installé xol $version"

echo "== Paquet : programmes installés"
# The whole output is read before grep looks at it: grep -q stops at its first
# match, and under pipefail the writer's SIGPIPE on a long help failed the line.
aide() { "$@" 2>&1 || echec "$* a échoué"; }
# --help answers in a terminal without any display.
grep -q -- "--carnet-personnel" <<<"$(aide env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/xol --help)" ||
    echec "xol --help"
# No user has the timer enabled by the install.
[ ! -e /etc/systemd/user/timers.target.wants/xol-synchro.timer ] || echec "l'installation a activé xol-synchro.timer pour tous"

echo "== Paquet : pages de manuel, entrées du bureau, type du carnet, métadonnées AppStream"
for page in xol xol-base xol-ical; do
    # Any other copy (an install under /usr/local) may come first.
    for langue in "" fr/; do
        chemin=/usr/share/man/${langue}man1/$page.1.gz
        option=()
        [ -n "$langue" ] && option=(-L fr)
        grep -qxF "$chemin" <<<"$(man "${option[@]}" -aw "$page")" || echec "man ${option[*]} -w $page ne trouve pas $chemin"
    done
done
entree=/usr/share/applications/org.example.xol.desktop
sortie=$(desktop-file-validate "$entree" /usr/share/applications/xol-carnet.desktop /etc/xdg/autostart/xol-rappels.desktop 2>&1) &&
    [ -z "$sortie" ] || echec "desktop-file-validate :
$sortie"
# The machine's MIME database, remade by shared-mime-info's trigger: a book
# is a Xol book, a SQLite file named *.mdb stays Access's.
/usr/bin/xol-base "$essai/buro.mdb" >/dev/null
sqlite3 "$essai/autre.mdb" 'CREATE TABLE t (a)'
type_mime() { env -u XDG_DATA_HOME -u XDG_DATA_DIRS gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
[ "$(type_mime "$essai/buro.mdb")" = application/x-xol-carnet ] || echec "un carnet installé est « $(type_mime "$essai/buro.mdb") »"
[ "$(type_mime "$essai/autre.mdb")" = application/vnd.ms-access ] || echec "un fichier SQLite .mdb est « $(type_mime "$essai/autre.mdb") »"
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
# English first, as the package's description, with the French kept as its
# translation; and the book's type among what it opens.
resume=$(sed -n 's|.*<summary>\(.*\)</summary>.*|\1|p' "$metainfo")
grep -q '^Appointment book' <<<"$resume" || echec "le résumé AppStream n'est pas en anglais : $resume"
grep -q '<summary xml:lang="fr">Carnet de rendez-vous' "$metainfo" || echec "le résumé AppStream n'a plus sa traduction française"
grep -q '<p xml:lang="fr">' "$metainfo" || echec "la description AppStream n'a plus sa traduction française"
grep -q '<mediatype>application/x-xol-carnet</mediatype>' "$metainfo" || echec "la métadonnée n'ouvre pas les carnets"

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
apt remove xol
laisses=$(restes | grep -vxF -f <(printf '%s\n' "$conffiles" | sed '/^$/d') || true)
[ -z "$laisses" ] || echec "après apt-get remove, il reste :
$laisses"
if connu; then
    apt purge xol
fi
laisses=$(restes)
[ -z "$laisses" ] || echec "après apt-get purge, il reste :
$laisses"
etat=$(dpkg-query -W -f='${Status}' xol 2>/dev/null || true)
[ -z "$etat" ] || [[ "$etat" == *not-installed ]] || echec "xol est encore dans l'état « $etat »"
echo "Paquet vérifié : $paquet"
