#!/usr/bin/env bash
# Spawn to main window on screen: the editor on the demo game folder against a
# plain window of the same form, started alternately (offscreen), medians of
# each and their ratio; then the peak resident size of each (median of a few
# starts, also alternated) and their ratio.
# Usage: bench/startup.sh [runs]   (after scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-9}
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
"$build/src/saltmere-demo" "$demo/game" "$demo/careers"
# Settings and backups in the bench's own folder, not the user's.
export QT_QPA_PLATFORM=offscreen SALTMERE_QUIT_WHEN_SHOWN=1 XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data"
editor=("$build/src/saltmere-edit" --game-dir "$demo/game" --careers-dir "$demo/careers"
        --update-url "file://$demo/game/feedback.html")
plain=("$build/bench/saltmere-plainwindow")

source "$root/bench/measure.sh"
compare "plain window" "editor" "$runs" -- "${plain[@]}" -- "${editor[@]}"
# Peak resident size, KiB, of one start.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
pa=() pb=()
for ((i = 0; i < 5; i++)); do
  pa+=("$(peak "${plain[@]}")")
  pb+=("$(peak "${editor[@]}")")
done
ra=$(printf '%s\n' "${pa[@]}" | median)
rb=$(printf '%s\n' "${pb[@]}" | median)
echo "plain window peak resident: ${ra} KiB"
echo "editor peak resident:       ${rb} KiB"
awk -v b="$rb" -v a="$ra" 'BEGIN {printf "memory ratio:          %.2fx\n", b / a}'
