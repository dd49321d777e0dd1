#!/usr/bin/env bash
# Installs, builds, makes a fresh demo game folder and starts the editor on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
# Only what the demo runs: the tests and benchmarks are the test command's.
TARGETS="saltmere-edit saltmere-demo" "$root/scripts/build.sh"
demo="$build/demo"
rm -rf "$demo"
"$build/src/saltmere-demo" "$demo/game" "$demo/careers"
cd "$demo/game"
# The demo remembers and backs up in folders of its own: a later plain start
# opens the player's game, not the demo.
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data"
exec "$build/src/saltmere-edit" --game-dir "$demo/game" --careers-dir "$demo/careers" \
  --update-url "file://$demo/game/feedback.html" "$@"
