#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Xol's Debian package (.deb) with CPack from a Release build of the
# programs alone (no tests, no benchmarks) in build-paquet/, and prints the
# package's path on its last line. The folder is kept: a second run rebuilds
# only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
construction=$racine/build-paquet

# Debian's own compiler and linker flags (hardening: stack protector,
# fortified functions, full RELRO, immediate binding), without -g: the
# package's binaries are stripped anyway.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CXXFLAGS_MAINT_STRIP=-g
drapeaux_cxx="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
drapeaux_liens="$(dpkg-buildflags --get LDFLAGS)"

cmake -S . -B "$construction" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DXOL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$drapeaux_cxx" \
    -DCMAKE_EXE_LINKER_FLAGS="$drapeaux_liens" >/dev/null
cmake --build "$construction" -j2 >&2

# CPack writes its package (and nothing else) into a folder of its own, so
# that the one .deb found there is the one just made.
sortie=$construction/paquets
rm -rf "$sortie"
(cd "$construction" && cpack -G DEB -B "$sortie" >&2)
paquets=("$sortie"/*.deb)
if [ ${#paquets[@]} -ne 1 ] || [ ! -f "${paquets[0]}" ]; then
    echo "paquet.sh : CPack n'a pas produit un et un seul paquet dans $sortie" >&2
    exit 1
fi
echo "${paquets[0]}"
