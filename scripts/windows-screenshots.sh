#!/usr/bin/env bash
# Screenshots of every page of the zip's program under Wine, at 100% and 150%
# scaling (96 and 144 dots per inch), on a demo folder:
# build-windows/screenshots/pageN-DPIdpi.png. Needs the zip
# (bash scripts/build-windows.sh zip) and the Linux demo tool (build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-windows/screenshots
for tool in Xvfb xwd xwdtopnm pnmtopng xdotool; do
  command -v "$tool" >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    xvfb x11-apps netpbm xdotool >/dev/null
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && unzip -q "$(ls "$root"/build-windows/saltmere-edit-*-windows-x64.zip | head -1)")
"$root/build/src/saltmere-demo" "$work/demo/game" "$work/demo/careers" >/dev/null
exe=$(ls "$work"/*/saltmere-edit.exe)
# The pages are the forms' tabs (SSTab1Page0, 1, ...).
pages=$(grep -l '<widget class="QWidget" name="SSTab1Page' "$root"/src/*/*.ui | wc -l)
mkdir -p "$out"
for dpi in 96 144; do
  export WINEPREFIX=$work/prefix-$dpi WINEDEBUG=-all
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wineserver -w
  Xvfb :57 -screen 0 1600x1200x24 >/dev/null 2>&1 &
  xvfb=$!
  sleep 1
  DISPLAY=:57 wine "$exe" --game-dir "$work/demo/game" --careers-dir "$work/demo/careers" >/dev/null 2>&1 &
  sleep 15
  for page in $(seq 1 "$pages"); do
    DISPLAY=:57 xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/page$page-${dpi}dpi.png"
    DISPLAY=:57 xdotool key ctrl+Tab 2>/dev/null
    sleep 2
  done
  wineserver -k || true
  kill "$xvfb"
done
echo "$out"
