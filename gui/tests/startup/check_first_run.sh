#!/usr/bin/env bash
# The vault program's first road onto a drive, over the real engine, in a
# mount namespace of its own (a tmpfs on /media, and the drive, a tmpfs at
# /media/<user>/QXKEY: the install page and the engine take only such
# mounts), with a temporary HOME and XDG tree, each run bounded:
# - a copy whose install folder is off any drive shows the install page;
#   the drive chosen there receives the program, and "My Vault" is created
#   there with the agreement box ticked;
# - the drive's own copy then starts on the login page: the acceptance was
#   recorded in the drive's "eula.xml";
# - with that file holding an older version, the agreement shows, with its
#   close control; the control ends the program with 0 and leaves the file
#   as it was.
#   check_first_run.sh <program> <engine library>
set -euo pipefail
program="$1"
library="$2"

if [ "${QX_FIRST_RUN_INSIDE:-}" != 1 ]; then
  if [ "$(id -u)" -ne 0 ] || ! command -v unshare >/dev/null || [ ! -d /media ]; then
    echo "first run: skipped, a private mount namespace needs root, unshare and /media"
    exit 0
  fi
  exec env QX_FIRST_RUN_INSIDE=1 unshare --mount --propagation private -- "$0" "$@"
fi

user=$(id -un)
drive="/media/$user/QXKEY"
# Nothing of the machine's /media is seen or changed in here.
mount -t tmpfs -o size=16m,mode=755 tmpfs /media
mkdir -p "$drive"
mount -t tmpfs -o size=1g,mode=755 tmpfs "$drive"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "first run: $*"; for f in "$root"/*.out "$root"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

mkdir -p "$root/elsewhere"
cp -a "$(dirname "$(dirname "$(dirname "$program")")")" "$root/elsewhere/MorvaneBackup.app"
cp "$library" "$root/elsewhere/MorvaneBackup.app/Contents/MacOS/libqxBackup.so"
mkdir -m 700 "$root/home" "$root/runtime" "$root/tmp"

run() { # <name> <program> [VAR=value...]: output in <name>.out; status in $status
  local name="$1" exe="$2"; shift 2
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$root/home" XDG_RUNTIME_DIR="$root/runtime" \
    XDG_CONFIG_HOME="$root/home/.config" XDG_DATA_HOME="$root/home/.local/share" \
    XDG_CACHE_HOME="$root/home/.cache" TMPDIR="$root/tmp" QT_QPA_PLATFORM=offscreen QX_HOOK_UPDATE=down "$@" \
    timeout -s KILL 90 "$exe" >"$root/$name.out" 2>"$root/$name.err" || status=$?
}

run install "$root/elsewhere/MorvaneBackup.app/Contents/MacOS/MorvaneBackup" QX_HOOK_FIRST=install QX_HOOK_DRIVE="$drive"
[ "$status" -eq 0 ] || fail "the installing copy ended with status $status"
grep -qx CREATED "$root/install.out" || fail "no vault was created on the drive"
onkey="$drive/MorvaneBackup.app/Contents/MacOS/MorvaneBackup"
[ -x "$onkey" ] || fail "the program was not copied onto the drive"
eula=$(find "$drive" -name eula.xml -not -path '*.app/*' | head -n 1)
[ -n "$eula" ] && grep -q 'version="1.1.19755"' "$eula" || fail "the drive's eula.xml does not hold 1.1.19755"
echo "first run: installed onto $drive from elsewhere, \"My Vault\" created, the drive's eula.xml holds 1.1.19755"

run second "$onkey" QX_HOOK_FIRST=look
[ "$status" -eq 0 ] || fail "the drive's copy ended with status $status"
grep -qx "FIRST	login" "$root/second.out" || fail "the drive's copy did not start on the login page"
echo "first run: the drive's copy starts on the login page"

sed -i 's/version="1.1.19755"/version="1.0.1"/' "$eula"
cp -p "$eula" "$root/eula.before"
run older "$onkey" QX_HOOK_FIRST=look
[ "$status" -eq 0 ] || fail "the copy ended with status $status after the agreement's close control"
grep -qx "AGREEMENT	1" "$root/older.out" || fail "no agreement with its close control for an older accepted version"
grep -q '^FIRST' "$root/older.out" && fail "a login window showed after the agreement was closed"
cmp -s "$eula" "$root/eula.before" || fail "closing the agreement changed eula.xml"
echo "first run: an older accepted version shows the agreement; its close control quits with 0, eula.xml unchanged"
