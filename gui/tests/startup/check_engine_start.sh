#!/usr/bin/env bash
# The program over the real engine, in a temporary HOME and XDG tree, each
# run bounded:
# - the application engine reports its start through the callback and the
#   program quits in order with 0;
# - the road to the login window with the update service answering "no
#   newer version" (provider "1"), then with the service unreachable
#   (provider "2"): one backup engine start, the tray shown, the splash
#   closed, the vault login window shown, "eula.xml" holding the
#   program's version (no configuration yet: no agreement asked); closing
#   the login window quits with 0 and leaves the backup engine torn down;
# - LANG or LC_ALL naming a locale the system lacks stops nothing: the road
#   runs to the login window, whose language is still the one the locale's
#   language code names (French), or English for a language the catalogue
#   lacks (a French case is skipped where the system has fr_FR.UTF-8).
#   check_engine_start.sh <program>
set -euo pipefail
program="$1"

run() { # <scratch> [VAR=value...]: the program's output; its status in $status
  local scratch="$1"; shift
  mkdir -p "$scratch/device"
  cp -a "$(dirname "$(dirname "$(dirname "$program")")")" "$scratch/device/MorvaneBackup.app"
  mkdir -m 700 "$scratch/home" "$scratch/runtime" "$scratch/tmp"
  status=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
        XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" \
        XDG_CACHE_HOME="$scratch/home/.cache" TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen "$@" \
        timeout -s KILL 60 "$scratch/device/MorvaneBackup.app/Contents/MacOS/MorvaneBackup" 2>"$scratch/errors") || status=$?
}

fail() { echo "engine start: $*"; echo "$out"; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

run "$root/started"
[ "$status" -eq 0 ] || fail "the program ended with status $status"
grep -qx STARTED <<<"$out" || fail "no engine_started"
echo "engine start: engine_started received, the program quit with 0"

for mode in none down; do
  scratch="$root/$mode"
  run "$scratch" QX_HOOK_UPDATE="$mode"
  [ "$status" -eq 0 ] || fail "$mode: the program ended with status $status"
  provider=2; requests=0
  if [ "$mode" = none ]; then provider=1; requests=1; fi
  [ "$(grep -c '^PROVIDER' <<<"$out")" -ge 1 ] || fail "$mode: no provider announced"
  grep -q "^PROVIDER	$provider\$" <<<"$out" || fail "$mode: the provider is not $provider"
  [ "$(grep -cx ENGINE <<<"$out")" -eq 1 ] || fail "$mode: the backup engine did not start once"
  grep -qx "LOGIN	1	0" <<<"$out" || fail "$mode: no login window with the tray shown and the splash closed"
  [ "$mode" = down ] || grep -qx "REQUESTS	$requests" <<<"$out" || fail "$mode: the update service was not asked once"
  grep -q '^ENGINEAFTER	.*qxSetup' <<<"$out" || fail "$mode: the backup engine was not torn down"
  eula=$(find "$scratch/device" -name eula.xml | head -n 1)
  [ -n "$eula" ] && grep -q 'version="1.1.19755"' "$eula" || fail "$mode: eula.xml does not hold 1.1.19755"
  echo "engine start ($mode): provider $provider, one engine start, login window, eula.xml 1.1.19755, quit with 0"
done

has_locale() { locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/' | grep -qx "$1"; }
for setting in "LANG=fr_FR.UTF-8 FR" "LC_ALL=fr_FR.UTF-8 FR" "LANG=xx_YY.UTF-8 EN"; do
  read -r variable language <<<"$setting"
  if [ "$language" = FR ] && has_locale fr_fr.utf8; then
    echo "engine start ($variable): skipped, the system has that locale"
    continue
  fi
  scratch="$root/locale-${variable%%=*}-$language"
  run "$scratch" QX_HOOK_UPDATE=down LC_ALL= LC_MESSAGES= LANG= "$variable"
  [ "$status" -eq 0 ] || fail "$variable: the program ended with status $status"
  grep -qx "LOGIN	1	0" <<<"$out" || fail "$variable: no login window"
  grep -qx "LANGUAGE	$language" <<<"$out" || fail "$variable: the interface language is not $language"
  echo "engine start ($variable): login window in $language, quit with 0"
done
