#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the install rules put on the desktop, installed from the build tree
# into a throw-away prefix:
#   verifier.sh icones BUILD XOL_BASE      every icon at its size
#   verifier.sh type BUILD XOL_BASE        the book's file type, as GLib tells it
set -euo pipefail
quoi=$1
construction=$2
base=$3
dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
echec() {
    echo "FAIL: $*" >&2
    exit 1
}
prefixe=$dossier/usr
# DESTDIR: the autostart entry goes to an absolute /etc, which --prefix
# alone would not move.
DESTDIR=$dossier cmake --install "$construction" --prefix /usr >/dev/null
icones=$prefixe/share/icons/hicolor

case $quoi in
icones)
    for taille in 16 24 32 48 64 128 256; do
        icone=$icones/${taille}x${taille}/apps/xol.png
        [ -f "$icone" ] || echec "no $icone"
        mesure=$(identify -format '%m %wx%h' "$icone")
        [ "$mesure" = "PNG ${taille}x${taille}" ] || echec "$icone is $mesure"
    done
    svg=$icones/scalable/apps/xol.svg
    [ -f "$svg" ] || echec "no $svg"
    # A well-formed SVG drawn on the 128 px grid of the PNGs.
    python3 - "$svg" <<'PY' || echec "$svg is no 128 by 128 SVG"
import sys, xml.etree.ElementTree as ET
racine = ET.parse(sys.argv[1]).getroot()
assert racine.tag == "{http://www.w3.org/2000/svg}svg", racine.tag
assert racine.get("viewBox") == "0 0 128 128", racine.get("viewBox")
assert len(racine) > 0
PY
    # Nothing else in the theme: every size the theme looks for is one above.
    autres=$(find "$icones" -type f ! -path '*/apps/xol.png' ! -path '*/scalable/apps/xol.svg')
    [ -z "$autres" ] || echec "unexpected icons: $autres"
    ;;
type)
    paquet=$prefixe/share/mime/packages/xol-carnet.xml
    [ -f "$paquet" ] || echec "no $paquet"
    # The machine's database beside the package's, as a desktop sees them.
    export XDG_DATA_HOME=$prefixe/share XDG_DATA_DIRS=/usr/share
    update-mime-database "$prefixe/share/mime"
    type_mime() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
    essais=$dossier/essais
    mkdir "$essais"
    "$base" "$essais/buro.mdb" >/dev/null
    "$base" --exemple 3 "$essais/exemple.mdb" >/dev/null
    cp "$essais/buro.mdb" "$essais/carnet sans extension"
    head -c 4096 /dev/urandom >"$essais/x.mdb"
    sqlite3 "$essais/sqlite.mdb" 'CREATE TABLE t (a)'
    # A SQLite file whose application_id is another's.
    sqlite3 "$essais/autre.mdb" 'PRAGMA application_id = 1481591885; CREATE TABLE t (a)'
    # An Access (Jet) file's header.
    { printf '\0\1\0\0Standard Jet DB\0'; head -c 2048 /dev/zero; } >"$essais/access.mdb"
    for f in buro.mdb exemple.mdb "carnet sans extension"; do
        [ "$(type_mime "$essais/$f")" = application/x-xol-carnet ] || echec "$f is $(type_mime "$essais/$f")"
    done
    for f in x.mdb sqlite.mdb autre.mdb access.mdb; do
        [ "$(type_mime "$essais/$f")" = application/vnd.ms-access ] || echec "$f is $(type_mime "$essais/$f")"
    done
    # The desktop opens a book with xol, on that book.
    entree=$prefixe/share/applications/xol-carnet.desktop
    grep -qx 'MimeType=application/x-xol-carnet;' "$entree" || echec "$entree does not open a book"
    grep -qx 'Exec=xol --carnet %f' "$entree" || echec "$entree: $(grep ^Exec= "$entree")"
    desktop-file-validate "$entree" "$prefixe/share/applications/org.example.xol.desktop"
    ;;
*)
    echec "verifier.sh icones|type BUILD XOL_BASE"
    ;;
esac
echo "PASS: $quoi"
