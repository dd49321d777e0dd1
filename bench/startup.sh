#!/usr/bin/env bash
# Spawn to main window on screen: the editor on the demo game folder against a
# plain window of the same form, started alternately (offscreen), medians of
# each and their ratio; then the editor's resident size at the window.
# Usage: bench/startup.sh [runs]   (after scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-9}
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
"$build/src/saltmere-demo" "$demo/game" "$demo/careers"
export QT_QPA_PLATFORM=offscreen SALTMERE_QUIT_WHEN_SHOWN=1 XDG_CONFIG_HOME="$demo/config"
editor=("$build/src/saltmere-edit" --game-dir "$demo/game" --careers-dir "$demo/careers"
        --update-url "file://$demo/game/feedback.html")
plain=("$build/bench/saltmere-plainwindow")

source "$root/bench/measure.sh"
compare "plain window" "editor" "$runs" -- "${plain[@]}" -- "${editor[@]}"
rss=$(/usr/bin/time -f %M "${editor[@]}" 2>&1 >/dev/null | tail -n 1)
echo "editor resident at the window: ${rss} KiB"
