#!/usr/bin/env bash
# The program over the real engine, in a temporary HOME and XDG tree,
# receives "engine_started" through the application callback and quits in
# order with 0, within a bounded wait.
#   check_engine_start.sh <program>
set -euo pipefail
program="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/device"
cp -a "$(dirname "$(dirname "$(dirname "$program")")")" "$scratch/device/MorvaneBackup.app"
mkdir -m 700 "$scratch/home" "$scratch/runtime" "$scratch/tmp"
status=0
out=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
      XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" \
      XDG_CACHE_HOME="$scratch/home/.cache" TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen \
      timeout -s KILL 60 "$scratch/device/MorvaneBackup.app/Contents/MacOS/MorvaneBackup") || status=$?
[ "$status" -eq 0 ] || { echo "engine start: the program ended with status $status"; exit 1; }
grep -qx STARTED <<<"$out" || { echo "engine start: no engine_started"; exit 1; }
echo "engine start: engine_started received, the program quit with 0"
