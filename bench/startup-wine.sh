#!/usr/bin/env bash
# The Windows program's start under Wine: spawn to main window on screen for
# the editor on a demo game folder against a plain window of the same form
# built by the same cross toolchain, started alternately with the real
# windows platform plugin on a virtual display; medians and their ratio.
# Usage: bench/startup-wine.sh [runs]   (after scripts/build-windows.sh editor,
# with the Linux build's demo tool in build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WINDOWS_BUILD_DIR:-$root/build-windows}
runs=${1:-9}
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
"$root/build/src/saltmere-demo" "$work/game" "$work/careers" >/dev/null
# The Qt and MinGW DLLs beside the programs, as the zip lays them out.
source <(sed -n '/^qt_version=/p;/^qt_options=(/,/^)/p;/^qt_key()/p;/^qt_prefix()/p;/^mingw_runtime()/,/^}/p' \
  "$root/scripts/build-windows.sh")
cache=${SALTMERE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/saltmere}
prefix=$(qt_prefix)
mkdir -p "$work/bin/platforms"
cp "$build/src/saltmere-edit.exe" "$build/bench/saltmere-plainwindow.exe" "$work/bin/"
for m in Core Gui Widgets; do cp "$prefix/bin/Qt6$m.dll" "$work/bin/"; done
cp "$prefix/plugins/platforms/qwindows.dll" "$work/bin/platforms/"
for dll in $(mingw_runtime); do cp "$dll" "$work/bin/"; done
wineboot -i >/dev/null 2>&1 || true
wineserver -w
wineserver -p # one server for every start, as on a desktop where Wine is already up
Xvfb :59 -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=:59 SALTMERE_QUIT_WHEN_SHOWN=1 SALTMERE_DATA_DIR="Z:$work/data"
editor=(wine "$work/bin/saltmere-edit.exe" --game-dir "Z:$work/game" --careers-dir "Z:$work/careers")
plain=(wine "$work/bin/saltmere-plainwindow.exe")

source "$root/bench/measure.sh"
compare "plain window (Wine)" "editor (Wine)" "$runs" -- "${plain[@]}" -- "${editor[@]}"
