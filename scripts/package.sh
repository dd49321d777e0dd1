#!/usr/bin/env bash
# Builds the packages players install: the Debian package
# (build-package/saltmere-edit_<version>_<arch>.deb) and, once the Windows
# build is there (bash scripts/build-windows.sh), the Windows zip with its
# SHA256SUMS (build-windows/saltmere-edit-<version>-windows-x64.zip).
#
#   bash scripts/package.sh [deb|zip]   (default: both)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${PACKAGE_BUILD_DIR:-$root/build-package}
what=${1:-all}

deb() {
  "$root/scripts/install-deps.sh"
  # Release, without tests, benchmarks or the browser engine module (not
  # packaged: the update page is then a link for the system browser).
  BUILD_DIR=$build TARGETS="saltmere-edit saltmere-demo debian_changelog" "$root/scripts/build.sh" \
    -DCMAKE_BUILD_TYPE=Release -DSALTMERE_TESTS=OFF -DSALTMERE_BENCH=OFF -DSALTMERE_WEBENGINE=OFF
  (cd "$build" && cpack -G DEB >/dev/null)
  ls "$build"/saltmere-edit_*.deb
}

case "$what" in
  deb) deb ;;
  zip) bash "$root/scripts/build-windows.sh" zip ;;
  all) deb; bash "$root/scripts/build-windows.sh" zip ;;
  *) echo "usage: $0 [deb|zip]" >&2; exit 2 ;;
esac
