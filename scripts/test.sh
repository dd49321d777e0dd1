#!/usr/bin/env bash
# Installs, builds and runs every test through ctest, headless; then once more
# built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
sanitize=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
"$root/scripts/install-deps.sh"
echo "== 1/2: build and run every test (build/)"
"$root/scripts/build.sh"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

# The browser engine and the benchmarks add nothing that these checks look at.
echo "== 2/2: build and run every test with AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)"
BUILD_DIR=$sanitize "$root/scripts/build.sh" -DSALTMERE_SANITIZE=ON -DSALTMERE_WEBENGINE=OFF -DSALTMERE_BENCH=OFF
(cd "$sanitize" && QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$(nproc)")
