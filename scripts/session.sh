# Sourced by the scripts that need a private Firebird server and, for some,
# an X server with a window manager. Everything they start is stopped on exit.
#   start_private_server        -> exports FIREBIRD, KANDRELL_FB_*
#   start_x_display WxHxDEPTH   -> sets $display
_session_here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
_session_root=""
_session_pids=()

_session_cleanup() {
    for p in "${_session_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    if [ -n "$_session_root" ]; then
        bash "$_session_here/scripts/fbserver.sh" stop "$_session_root"
        rm -rf "$_session_root"
    fi
}
trap _session_cleanup EXIT

start_private_server() {
    _session_root=$(mktemp -d /tmp/kandrell-fb.XXXXXX)
    eval "$(bash "$_session_here/scripts/fbserver.sh" start "$_session_root")"
}

start_x_display() {
    display=:$(( 90 + RANDOM % 100 ))
    Xvfb "$display" -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
    _session_pids+=($!)
    for _ in $(seq 1 50); do DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    DISPLAY=$display openbox >/dev/null 2>&1 &
    _session_pids+=($!)
    sleep 1
}
