#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Xol's Debian source and binary packages with debhelper
# (dpkg-buildpackage, debian/) in build-paquet/, and prints the path of the
# program's .deb on its last line. The sources are copied there first
# (dpkg-buildpackage writes its outputs beside the tree it builds, and its
# clean step would touch the working tree): the checkout stays as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
construction=$racine/build-paquet

source=$(dpkg-parsechangelog -l debian/changelog -S Source)
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
amont=${version%-*}
projet=$(sed -n 's/^project(Xol VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
if [ "$amont" != "$projet" ]; then
    echo "paquet.sh : debian/changelog est à la version $version, le projet à $projet" >&2
    exit 1
fi

rm -rf "$construction"
arbre=$construction/$source-$amont
mkdir -p "$arbre"
# The upstream tarball: the project's files as git knows them (tracked, or
# new and not ignored), without debian/; then debian/ beside them in the tree.
git ls-files -z --cached --others --exclude-standard -- . ':!:debian' |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar -c --null --no-recursion -T - | tar -x -C "$arbre"
# Reproducible: the same files in the same order, owned by nobody in particular,
# dated by the changelog.
date_source=$(dpkg-parsechangelog -l debian/changelog -S Timestamp)
tar -C "$construction" --sort=name --owner=0 --group=0 --numeric-owner \
    --mtime="@$date_source" -c "$source-$amont" | gzip -9n >"$construction/${source}_$amont.orig.tar.gz"
cp -a debian "$arbre/debian"

(cd "$arbre" && DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc >&2)
architecture=$(dpkg-architecture -q DEB_HOST_ARCH)
paquet=$construction/${source}_${version}_$architecture.deb
if [ ! -f "$paquet" ]; then
    echo "paquet.sh : dpkg-buildpackage n'a pas produit $paquet" >&2
    exit 1
fi
echo "$paquet"
