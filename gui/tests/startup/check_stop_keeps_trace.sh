#!/usr/bin/env bash
# A second copy started with --stop (or --quickstop) from the program's own
# folder, where the running copy traces into __LOG__/log_FS.txt, over the
# real engine, in a temporary HOME and XDG tree, each run bounded: the
# running copy ends with 0, and its trace is whole, its first line kept, no
# NUL byte in it (a second opening would have emptied the file under the
# running copy's writes).
#   check_stop_keeps_trace.sh <program>
set -euo pipefail
program="$(realpath "$1")"

root=$(mktemp -d)
running=""
cleanup() {
  [ -z "$running" ] || kill -KILL "$running" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "stop keeps the trace: $*"; for f in "$root"/*.out "$root"/*.err; do [ -f "$f" ] && { echo "--- $f"; cat "$f"; }; done; exit 1; }

for action in --stop --quickstop; do
  scratch="$root/${action#--}"
  mkdir -p "$scratch/device"
  cp -a "$(dirname "$(dirname "$(dirname "$program")")")" "$scratch/device/MorvaneBackup.app"
  mkdir -m 700 "$scratch/home" "$scratch/runtime" "$scratch/tmp"
  session=(HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/home/.config"
           XDG_DATA_HOME="$scratch/home/.local/share" XDG_CACHE_HOME="$scratch/home/.cache" TMPDIR="$scratch/tmp")
  folder="$scratch/device/MorvaneBackup.app/Contents/MacOS"
  trace="$folder/__LOG__/log_FS.txt"
  mkdir "$folder/__LOG__"
  : >"$trace"
  cd "$folder"

  env -u DISPLAY -u WAYLAND_DISPLAY "${session[@]}" QT_QPA_PLATFORM=offscreen QX_HOOK_WAIT=1 \
    timeout -s KILL 60 ./MorvaneBackup >"$root/running.out" 2>"$root/running.err" &
  running=$!
  for _ in $(seq 600); do
    grep -qx STARTED "$root/running.out" && break
    kill -0 "$running" 2>/dev/null || break
    sleep 0.1
  done
  grep -qx STARTED "$root/running.out" || fail "$action: the running copy did not start"
  first=$(head -n 1 "$trace")
  [ -n "$first" ] || fail "$action: the running copy wrote no trace"

  # From a terminal without a display, in the same folder.
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "${session[@]}" timeout -s KILL 60 ./MorvaneBackup "$action" \
    >"$root/stop.out" 2>"$root/stop.err" || status=$?
  [ "$status" -eq 0 ] || fail "$action ended with status $status"
  status=0
  wait "$running" || status=$?
  running=""
  [ "$status" -eq 0 ] || fail "$action: the running copy ended with status $status"

  [ "$(head -n 1 "$trace")" = "$first" ] || fail "$action: the trace's first line is gone"
  [ "$(tr -d '\000' <"$trace" | wc -c)" -eq "$(wc -c <"$trace")" ] || fail "$action: NUL bytes in the trace"
  grep -q 'qxAPP_TearDown' "$trace" || fail "$action: the running copy's end is not in its trace"
  cd "$root"
  echo "stop keeps the trace ($action): the running copy ended with 0, its trace whole ($(wc -l <"$trace") lines)"
done
