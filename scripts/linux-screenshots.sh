#!/usr/bin/env bash
# Screenshots of every page of the Linux program on a virtual display, at
# 100% and 150% scaling, on a demo folder: build/screenshots/pageN-SCALE.png
# (or the folder given), and the last page, the history, with the newest
# run's changes, pageN-changes-100.png. The pages are the forms' tabs
# (SSTab1Page0, 1, ...), gone through with Ctrl+Tab as a player can.
# Needs the program and the demo tool built (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots}
for tool in Xvfb xwd xwdtopnm pnmtopng xdotool; do
  command -v "$tool" >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    xvfb x11-apps netpbm xdotool >/dev/null
done
work=$(mktemp -d)
trap 'kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
"$root/build/src/saltmere-demo" "$work/game" "$work/careers" >/dev/null
# Runs for the history tab to show: a pack replacement, the fatigue switched
# off and on again (the newest, whose keys the change list shows; with the
# fatigue off the window's start would switch it off again, a newer run).
for change in "replace torpedo raise" "fatigue off" "fatigue on"; do
  # shellcheck disable=SC2086 # the words of the command
  HOME=$work/home XDG_CONFIG_HOME=$work/home/.config SALTMERE_DATA_DIR=$work/data \
    "$root/build/src/saltmere-edit" $change --game-dir "$work/game" --careers-dir "$work/careers"
done
pages=$(grep -l '<widget class="QWidget" name="SSTab1Page' "$root"/src/*/*.ui | wc -l)
mkdir -p "$out"
Xvfb :58 -screen 0 1600x1200x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
for scale in 100 150; do
  factor=$(awk "BEGIN { print $scale / 100 }")
  # A data folder of its own: no backups or settings of the user's.
  DISPLAY=:58 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$factor HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
    SALTMERE_DATA_DIR=$work/data "$root/build/src/saltmere-edit" --game-dir "$work/game" \
    --careers-dir "$work/careers" >/dev/null 2>&1 &
  editor=$!
  sleep 3
  # With no window manager no window has the keyboard until it is given it.
  DISPLAY=:58 xdotool search --sync --onlyvisible --class saltmere-edit windowfocus --sync 2>/dev/null
  for page in $(seq 1 "$pages"); do
    [ "$page" = 1 ] || DISPLAY=:58 xdotool key ctrl+Tab 2>/dev/null
    sleep 1
    DISPLAY=:58 xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left 0 -top 0 -width 1000 -height 760 |
      pnmtopng >"$out/page$page-$scale.png"
  done
  # The newest run chosen on the history page (its first row): its changes.
  if [ "$scale" = 100 ]; then
    DISPLAY=:58 xdotool mousemove "${RUN_ROW_X:-60}" "${RUN_ROW_Y:-73}" click 1 2>/dev/null
    sleep 1
    DISPLAY=:58 xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left 0 -top 0 -width 1000 -height 760 |
      pnmtopng >"$out/page$pages-changes-$scale.png"
  fi
  kill "$editor" 2>/dev/null || true
  wait "$editor" 2>/dev/null || true
done
echo "$out"
