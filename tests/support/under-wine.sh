#!/bin/sh
# Runs a test program under Wine and shows its log. Qt Test on Windows writes
# its log to the debugger when no console is attached, so the log goes to a
# file and is printed after.
#
#   under-wine.sh [--display] PROGRAM.exe [ARGUMENTS...]
#
# --display: on a virtual X display, in a Wine prefix of its own, so that the
# windows platform plugin has a desktop that no headless test has bound.
display=""
if [ "$1" = "--display" ]; then
  display=1
  shift
fi
wine=${SALTMERE_WINE:-wine}
log=$(mktemp "${TMPDIR:-/tmp}/wine-test-XXXXXX")
trap 'rm -f "$log"' EXIT
if [ -n "$display" ]; then
  export WINEPREFIX="${WINEPREFIX:-$HOME/.wine}-display"
  xvfb-run -a "$wine" "$@" -o "Z:$log,txt"
else
  "$wine" "$@" -o "Z:$log,txt"
fi
code=$?
cat "$log"
exit $code
