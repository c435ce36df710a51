# SPDX-License-Identifier: GPL-3.0-or-later
# What the sync benchmarks share, sourced by them: a private session bus,
# a temporary home with GNOME Keyring unlocked on that bus, a free port of
# 127.0.0.1 and the wait for a server on it.

# Runs the calling script again under a bus of its own, unless it already is.
# Usage: bus_prive "$0" "$@"
bus_prive() {
    if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ -z "${XOL_BENCH_BUS:-}" ]; then
        local script=$1
        shift
        exec env XOL_BENCH_BUS=1 dbus-run-session --config-file="$(dirname "$script")/../tests/rappels/session.conf" -- \
            bash "$script" "$@"
    fi
}

# $racine: a temporary folder, the home and the XDG folders in it, removed
# with every job left at the end; the keyring answering.
dossier_et_trousseau() {
    racine=$(mktemp -d)
    trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$racine"' EXIT
    export HOME=$racine XDG_CONFIG_HOME=$racine/config XDG_DATA_HOME=$racine/donnees XDG_STATE_HOME=$racine/etat \
        XDG_RUNTIME_DIR=$racine/run
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    printf cle | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    until [ -z "$(secret-tool lookup service sonde 2>&1)" ]; do sleep 0.2; done
}

port_libre() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

attendre_port() {
    until python3 -c "import socket; socket.create_connection(('127.0.0.1', $1))" 2>/dev/null; do sleep 0.2; done
}

# Radicale's configuration in $racine/radicale.conf: port $1, the accounts of
# $racine/utilisateurs (plain passwords), the rights of $racine/droits when
# that file exists, the storage in $racine/stockage.
configurer_radicale() {
    {
        printf '[server]\nhosts = 127.0.0.1:%s\n' "$1"
        printf '[auth]\ntype = htpasswd\nhtpasswd_filename = %s\nhtpasswd_encryption = plain\n' "$racine/utilisateurs"
        [ -f "$racine/droits" ] && printf '[rights]\ntype = from_file\nfile = %s\n' "$racine/droits"
        printf '[storage]\nfilesystem_folder = %s\n[web]\ntype = none\n[logging]\nlevel = warning\n' "$racine/stockage"
    } >"$racine/radicale.conf"
}
