#!/usr/bin/env bash
# Writes cmake/startup-order.txt: the sections of the editor's own functions
# that run from spawn to the window on screen (the demo game folder,
# offscreen), in the order they first run. gold lays them out together, so the
# code of a start is a few blocks of the text instead of pages spread over
# all of it (the kernel maps the text around each page it faults in).
# A stale list costs only memory at start, never correctness: gold ignores
# names no longer present, and functions the list misses are laid out
# around the listed ones as before. Run it after changes to what the start
# runs, from a build made by scripts/build.sh (which compiles with
# -ffunction-sections where the ordering is used), then rebuild.
# Usage: bench/startup-order.sh   (needs valgrind, binutils, python3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=${1:-$root/cmake/startup-order.txt}
exe=$build/src/saltmere-edit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/src/saltmere-demo" "$work/game" "$work/careers" >/dev/null
# Every superblock the start runs, in order (lackey), to a log of its own;
# the end of the program after the window is in it too. Without following
# direct calls into the caller's superblock, every function run starts one.
QT_QPA_PLATFORM=offscreen SALTMERE_QUIT_WHEN_SHOWN=1 XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  valgrind --tool=lackey --vex-guest-chase=no --basic-counts=no --trace-superblocks=yes --log-file="$work/trace" \
  "$exe" --game-dir "$work/game" --careers-dir "$work/careers" \
  --update-url "file://$work/game/feedback.html" >/dev/null 2>&1
# The program's symbols with their addresses and sizes, and the section each
# function was compiled into (main and the static initialisers are in
# .text.startup.*, cold parts in .text.unlikely.*), from the objects linked.
nm -n -S --defined-only "$exe" >"$work/symbols"
find "$build/src" -name '*.o' -path '*saltmere*' -print0 | xargs -0 objdump -t >"$work/sections"
python3 - "$work/trace" "$work/symbols" "$work/sections" >"$out.tmp" <<'EOF'
import bisect, sys
trace, symbols, sections = sys.argv[1:]
# valgrind loads a position-independent program at this address.
base = 0x108000
# One entry per address, with every name there: a constructor's or a
# destructor's two names (C1/C2, D1/D2) and a local alias share one body, and
# only one of them names the section it was compiled into.
funcs = []
for line in open(symbols):
    f = line.split()
    if len(f) == 4 and f[2] in "tTwW":
        a = int(f[0], 16) + base
        if funcs and funcs[-1][0] == a:
            funcs[-1][2].append(f[3])
        else:
            funcs.append((a, int(f[1], 16), [f[3]]))
starts = [f[0] for f in funcs]
section_of = {}
for line in open(sections):
    # "addr flags section<tab>size [.hidden] name", F for a function.
    left, tab, right = line.partition("\t")
    f = left.split()
    # A function in plain .text is from an object left over from an older
    # build (every object linked now has a section per function): its name
    # would hide the section it is in now.
    if tab and len(f) >= 3 and f[-2] == "F" and f[-1].startswith(".text."):
        section_of.setdefault(right.split()[-1], f[-1])
seen, order = set(), []
with open(trace) as t:
    for line in t:
        if not line.startswith("SB "):
            continue
        a = int(line[3:], 16)
        if a in seen:
            continue
        seen.add(a)
        i = bisect.bisect_right(starts, a) - 1
        if i < 0 or a >= funcs[i][0] + max(funcs[i][1], 1):
            continue
        s = next((section_of[n] for n in funcs[i][2] if n in section_of), None)
        if s and s not in order:
            order.append(s)
if ".text.startup.main" not in order:
    sys.exit("startup-order: main not seen in the trace; is valgrind's load address still %#x?" % base)
print("\n".join(s for s in order if s != ".text"))
EOF
mv "$out.tmp" "$out"
echo "$(wc -l <"$out") sections in $out"
