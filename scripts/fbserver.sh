#!/usr/bin/env bash
# A private Firebird 3 server on a free loopback port, for tests and benchmarks.
#   scripts/fbserver.sh start <root> [legacy]  -> prints shell assignments (FIREBIRD, KANDRELL_FB_*)
#   scripts/fbserver.sh stop  <root>
# With "legacy" the server keeps accounts in two user managers (Srp first,
# then Legacy_UserManager, whose tables are made in the security database),
# so that one name can be an account of each.
# Clients reach it as localhost:service_mgr / localhost:<path> with FIREBIRD=<root>:
# the client library takes RemoteServicePort from <root>/firebird.conf.
set -euo pipefail

FBLIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
cmd=${1:-}
root=${2:-}
legacy=${3:-}
[ -n "$cmd" ] && [ -n "$root" ] || { echo "usage: $0 start|stop <root>" >&2; exit 2; }

port_in_use() { ss -ltnH "sport = :$1" 2>/dev/null | grep -q .; }

write_conf() {
    cat > "$root/firebird.conf" <<CONF
RemoteServicePort = $1
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $root/security3.fdb
IpcName = kandrell_$(basename "$root")
RemoteAuxPort = 0
CONF
    if [ "$legacy" = legacy ]; then
        # Legacy logins cannot encrypt the wire, so encryption is offered, not required.
        cat >> "$root/firebird.conf" <<CONF
UserManager = Srp, Legacy_UserManager
AuthServer = Srp, Legacy_Auth
WireCrypt = Enabled
CONF
    fi
}

# The legacy user manager's tables, from the schema Firebird ships, without
# its SYSDBA row: that row carries a well-known default password.
legacy_tables() {
    local schema=/usr/share/firebird/3.0/security.sql
    [ -f "$schema" ] || { echo "no $schema: the legacy user manager's schema is missing" >&2; exit 1; }
    { echo "connect '$root/security3.fdb' user SYSDBA;"; sed '/^INSERT INTO PLG\$USERS/,/;/d' "$schema"; } |
        isql-fb -q -bail >>"$root/create.log" 2>&1 || { cat "$root/create.log" >&2; exit 1; }
}

start() {
    mkdir -p "$root/lock" "$root/db"
    rm -f "$root/sysdba"
    for f in firebird.msg plugins intl lib plugins.conf UDF; do
        ln -sfn "$FBLIB/$f" "$root/$f"
    done
    local password
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' | cut -c1-16)
    export FIREBIRD="$root" FIREBIRD_LOCK="$root/lock"
    write_conf 0
    rm -f "$root/security3.fdb"
    isql-fb -q -user SYSDBA >"$root/create.log" 2>&1 <<SQL
create database '$root/security3.fdb';
create user SYSDBA password '$password';
commit;
SQL
    [ -f "$root/security3.fdb" ] || { cat "$root/create.log" >&2; exit 1; }
    if [ "$legacy" = legacy ]; then legacy_tables; fi

    # Two runs may pick the same port at the same moment: the loser's server
    # fails to bind and exits, so try another port.
    local attempt port pid
    for attempt in $(seq 1 30); do
        port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 30000 ))
        port_in_use "$port" && continue
        write_conf "$port"
        /usr/sbin/firebird >"$root/server.log" 2>&1 &
        pid=$!
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            if ss -ltnpH "sport = :$port" 2>/dev/null | grep -q "pid=$pid,"; then
                echo "$pid" > "$root/server.pid"
                # Created private: never readable by others, not even for a moment.
                (umask 077; printf 'password=%s\n' "$password" > "$root/sysdba")
                printf 'export FIREBIRD=%q\nexport KANDRELL_FB_PORT=%q\nexport KANDRELL_FB_PASSWORD=%q\nexport KANDRELL_FB_ROOT=%q\n' \
                    "$root" "$port" "$password" "$root"
                return 0
            fi
            sleep 0.1
        done
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    echo "could not start a private Firebird server; see $root/server.log" >&2
    exit 1
}

stop() {
    [ -f "$root/server.pid" ] || return 0
    local pid
    pid=$(cat "$root/server.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$root/server.pid"
}

case "$cmd" in
    start) start ;;
    stop) stop ;;
    *) echo "usage: $0 start|stop <root>" >&2; exit 2 ;;
esac
