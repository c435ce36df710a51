#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that Xol needs: with --programme, only what
# its three programs need to build and run (what scripts/lancer.sh asks);
# without, also every tool the tests use.
set -euo pipefail
paquets=(
    cmake g++ make pkg-config
    qt6-base-dev libqt6sql6-sqlite qt6-translations-l10n libgl-dev
    libsqlite3-dev sqlite3 libical-dev qtkeychain-qt6-dev
    fonts-comic-neue fonts-liberation2
    vdirsyncer libsecret-tools
)
if [ "${1:-}" != "--programme" ]; then
    paquets+=(
        xvfb xauth x11-utils openbox xdotool imagemagick desktop-file-utils libxcb1-dev
        clang libclang-rt-14-dev
        radicale xandikos khal gnome-keyring openssl
        dbus-daemon at-spi2-core python3-pyatspi
        dpkg-dev debhelper autopkgtest file lintian appstream groff-base man-db
        shared-mime-info libglib2.0-bin
        python3-dbusmock python3-dbus dunst libnotify-bin faketime poppler-utils qt6-base-dev-tools
    )
fi
manquants=()
for p in "${paquets[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if ((${#manquants[@]})); then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installation : ${manquants[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${manquants[@]}"
fi
