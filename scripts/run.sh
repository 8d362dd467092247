#!/usr/bin/env bash
# Installs what is missing, builds, makes sure the local Firebird server
# listens on the standard port, creates a small sample database, and starts Kandrell.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Kandrell is a desktop program and needs a graphical display, but neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
    echo "Run this command from a desktop session (or under ssh -X)." >&2
    exit 1
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

bash scripts/deps.sh
# Only the program: the tests and benchmarks are the test command's business.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j "$(nproc)" --target kandrell

# The program talks to the server configured system-wide, on port 3050.
unset FIREBIRD
password_file=/etc/firebird/3.0/SYSDBA.password
listening() { ss -ltnH 'sport = :3050' 2>/dev/null | grep -q .; }
if ! listening; then
    echo "Starting the local Firebird server..."
    $SUDO /etc/init.d/firebird3.0 start >/dev/null
    for _ in $(seq 1 100); do listening && break; sleep 0.1; done
    listening || { echo "The Firebird server did not start; see /var/log/firebird/" >&2; exit 1; }
fi

sample=/var/lib/firebird/3.0/data/kandrell-sample.fdb
if ! $SUDO test -f "$sample"; then
    echo "Creating the sample database $sample..."
    # The password goes to isql through its environment, never on a command line.
    $SUDO bash -c '
        set -e
        . "$1"
        export ISC_USER ISC_PASSWORD
        isql-fb -q <<SQL
create database '"'"'localhost:$2'"'"' default character set UTF8;
create table KLIENCI (ID integer not null primary key, NAZWA varchar(100), MIASTO varchar(60));
create table TOWARY (ID integer not null primary key, NAZWA varchar(100), CENA numeric(12,2));
create table ZAMOWIENIA (ID integer not null primary key, KLIENT_ID integer references KLIENCI, DATA date);
create table POZYCJE (ZAMOWIENIE_ID integer references ZAMOWIENIA, TOWAR_ID integer references TOWARY, ILOSC integer);
create view V_ZAMOWIENIA as select z.ID, k.NAZWA, z.DATA from ZAMOWIENIA z join KLIENCI k on k.ID = z.KLIENT_ID;
commit;
SQL
    ' bash "$password_file" "$sample"
fi

echo "Log in as SYSDBA; its password is the ISC_PASSWORD line of $password_file (readable by root:"
echo "    sudo grep ISC_PASSWORD $password_file )."
echo "Sample database for the privileges window: $sample"
if [ ! -r "$(dirname "$sample")" ]; then
    echo "Only root and the firebird group can list that folder, so type the path above into"
    echo "the open dialog's \"File name\" box; the server opens the file for you."
fi
exec build-release/kandrell
