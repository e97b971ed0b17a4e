#!/usr/bin/env bash
# The companion manager's autostart entry, over the real engine, in a
# temporary HOME and XDG tree of this test's own, each run bounded:
# - the vault program (its bundle holding the engine library beside the
#   program, as the shipped bundle does) installs the manager: one entry in
#   $XDG_CONFIG_HOME/autostart, whose Exec names the installed bundle's
#   program and no argument;
# - that Exec line, read as the desktop session reads it and run as written,
#   starts the program in manager mode (the manager's flow controller);
# - the program's own stop road (--stop from the same program) ends it with 0.
#   check_manager_autostart.sh <program> <engine library>
set -euo pipefail
program="$1"
library="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

root=$(mktemp -d)
manager=""
cleanup() {
  [ -z "$manager" ] || kill -KILL "$manager" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "manager autostart: $*"; for f in "$root"/*.out "$root"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

mkdir -p "$root/device"
cp -a "$(dirname "$(dirname "$(dirname "$program")")")" "$root/device/MorvaneBackup.app"
cp "$library" "$root/device/MorvaneBackup.app/Contents/MacOS/libqxBackup.so"
mkdir -m 700 "$root/home" "$root/runtime" "$root/tmp"
session=(HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" XDG_CONFIG_HOME="$root/home/.config"
         XDG_DATA_HOME="$root/home/.local/share" XDG_CACHE_HOME="$root/home/.cache" TMPDIR="$root/tmp"
         QT_QPA_PLATFORM=offscreen)
in_session() { env -u DISPLAY -u WAYLAND_DISPLAY "${session[@]}" "$@"; }

# The installer starts the manager it installed (with --manager-install),
# which inherits the installing program's output and environment: told to
# install too, it reports and quits. Its run must end before the entry's
# own run starts, or that second copy finds it running and leaves, and
# --stop meets nobody: the output pipe is read to its end, which comes once
# every process that holds it has ended.
status=0
{ in_session QX_HOOK_INSTALL=manager timeout -s KILL 60 "$root/device/MorvaneBackup.app/Contents/MacOS/MorvaneBackup" \
    2>"$root/install.err" || echo "STATUS	$?"; } | timeout -s KILL 120 cat >"$root/install.out" || status=$?
[ "$status" -eq 0 ] || fail "the installer's output did not end (a started manager still runs)"
! grep -q '^STATUS' "$root/install.out" || fail "the installing program ended with $(grep '^STATUS' "$root/install.out")"
grep -qx "INSTALLED	1" "$root/install.out" || fail "the manager was not installed"

shopt -s nullglob
entries=("$root/home/.config/autostart/"*.desktop)
[ "${#entries[@]}" -eq 1 ] || fail "${#entries[@]} autostart entries"
mapfile -d '' -t command < <(python3 "$here/desktop_exec.py" "${entries[0]}")
installed="$root/home/Applications/Brellon/BrellonGatewell_Manager.app/Contents/MacOS/MorvaneBackup"
[ "${#command[@]}" -eq 1 ] || fail "Exec holds ${#command[@]} words: ${command[*]}"
[ "${command[0]}" = "$installed" ] || fail "Exec names ${command[0]}"
echo "manager autostart: one entry, Exec names $installed alone"

in_session QX_HOOK_WAIT=1 timeout -s KILL 60 "${command[@]}" >"$root/manager.out" 2>"$root/manager.err" &
manager=$!
for _ in $(seq 600); do
  grep -q '^CONTROLLER' "$root/manager.out" && break
  kill -0 "$manager" 2>/dev/null || break
  sleep 0.1
done
grep -qx "CONTROLLER	qx::controller::LockvaneManagerController" "$root/manager.out" ||
  fail "the entry's program did not start in manager mode"

status=0
in_session timeout -s KILL 60 "${command[0]}" --stop >"$root/stop.out" 2>"$root/stop.err" || status=$?
[ "$status" -eq 0 ] || fail "--stop ended with status $status"
status=0
wait "$manager" || status=$?
manager=""
[ "$status" -eq 0 ] || fail "the manager ended with status $status"
echo "manager autostart: run as written, the program started in manager mode and --stop ended it with 0"
