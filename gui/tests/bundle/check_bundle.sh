#!/usr/bin/env bash
# A copy of the application bundle, elsewhere, still finds the engine beside
# its program and starts.
#   check_bundle.sh <bundle folder>
set -euo pipefail
bundle="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -a "$bundle" "$scratch/Copied.app"
copy="$scratch/Copied.app"
for folder in Contents/MacOS Contents/Resources Contents/PlugIns; do
  [ -d "$copy/$folder" ] || { echo "bundle: $folder is missing"; exit 1; }
done
program="$copy/Contents/MacOS/MorvaneBackup"
found=$(ldd "$program" | awk '$1 == "libqxBackup.so" { print $3 }')
[ "$found" = "$copy/Contents/MacOS/libqxBackup.so" ] ||
  { echo "bundle: the copied program finds the engine at '$found'"; exit 1; }
# Started offscreen, the copy runs until a second copy started with --stop
# asks it to quit; it then ends in order with 0. A start-up failure ends it
# sooner, with another status. Every wait is bounded.
mkdir -m 700 "$scratch/home" "$scratch/runtime" "$scratch/tmp"
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
      XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" \
      XDG_CACHE_HOME="$scratch/home/.cache" TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen "$@"
}
run timeout -s KILL 60 "$program" &
first=$!
for _ in $(seq 1 200); do
  compgen -G "$scratch/runtime/qxBackup/*.stop" >/dev/null && break
  kill -0 "$first" 2>/dev/null || break
  sleep 0.1
done
compgen -G "$scratch/runtime/qxBackup/*.stop" >/dev/null ||
  { echo "bundle: the copied program does not listen for --stop"; kill "$first" 2>/dev/null; exit 1; }
stop=0
run timeout -s KILL 30 "$program" --stop || stop=$?
[ "$stop" -eq 0 ] || { echo "bundle: --stop ended with status $stop"; exit 1; }
status=0
wait "$first" || status=$?
[ "$status" -eq 0 ] || { echo "bundle: the copied program ended with status $status"; exit 1; }
echo "bundle: the copy starts, uses $found, and --stop ends it"
