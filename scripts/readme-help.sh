#!/usr/bin/env bash
# Puts what `saltmere-edit --help` prints into the README, in place of the
# indented block after the line that introduces it (tests/host/test_help.cpp
# checks the two agree). The argument is the built program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/src/saltmere-edit}
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
HOME=/home/player XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=offscreen "$program" --help >"$config/help"
python3 - "$root/README.md" "$config/help" <<'PY'
import sys
readme, helpfile = sys.argv[1], sys.argv[2]
lines = open(readme, encoding='utf-8').read().split('\n')
help_lines = open(helpfile, encoding='utf-8').read().replace('\r', '').rstrip('\n').split('\n')
i = next(n for n, l in enumerate(lines) if '`saltmere-edit --help` prints' in l)
while not lines[i].startswith('    '):
    i += 1
j = i
while j < len(lines) and (lines[j].startswith('    ') or not lines[j].strip()):
    j += 1
while j > i and not lines[j - 1].strip():
    j -= 1
block = [('    ' + l) if l else '' for l in help_lines]
open(readme, 'w', encoding='utf-8').write('\n'.join(lines[:i] + block + lines[j:]))
PY
