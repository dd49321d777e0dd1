#!/usr/bin/env bash
# Screenshots of the change-file dialogs (export and apply, with two
# conflicts), as their test fills them: build/screenshots/export-dialog.png
# and apply-dialog.png (or into the folder given).
# Needs the test built: TARGETS=test_carrychanges bash scripts/build.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
HOME=$work XDG_CONFIG_HOME=$work/.config SALTMERE_DATA_DIR=$work/data SALTMERE_SCREENSHOTS=$out \
  QT_QPA_PLATFORM=offscreen "$root/build/tests/test_carrychanges" \
  exportThroughTheDialog 'applyWithChoices:the first ticked' >/dev/null
echo "$out"
