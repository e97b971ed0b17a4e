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
# Started offscreen, the program keeps running until it is told to stop: a
# start-up failure ends it sooner, with another status.
mkdir -m 700 "$scratch/home" "$scratch/runtime" "$scratch/tmp"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" TMPDIR="$scratch/tmp" \
    QT_QPA_PLATFORM=offscreen timeout -s TERM 5 "$program" || status=$?
[ "$status" -eq 124 ] || { echo "bundle: the copied program ended with status $status"; exit 1; }
echo "bundle: the copy starts and uses $found"
