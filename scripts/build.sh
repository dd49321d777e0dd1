#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR): every target, or those
# named in $TARGETS. Options for cmake are the arguments.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# A folder configured for another generator (make, before) starts afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
# A configured folder reconfigures itself when a CMakeLists.txt changes; an
# explicit configure each time costs seconds for nothing.
# ccache, where there is one, makes a build of sources built before (another
# clone, the other build folder of the same checkout) a matter of seconds;
# paths are taken relative to the checkout so that clones share the cache.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
  ccache --max-size=20G >/dev/null 2>&1 || true
fi
if [ ! -f "$build/CMakeCache.txt" ] || [ $# -gt 0 ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
fi
targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
