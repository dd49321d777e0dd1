#!/usr/bin/env bash
# The Debian package as a player's system would take it: built from this
# build folder, unpacked into a temporary root, its program run from there;
# its dependencies found, its menu entry and icon where the desktop looks,
# and no error from lintian.
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/saltmere-edit_*.deb)
dpkg-deb -x "$deb" "$work/root"
out=$("$work/root/usr/bin/saltmere-edit" --version)
[ "$out" = "saltmere-edit $version" ] || { echo "--version said: $out" >&2; exit 1; }
for f in usr/share/applications/saltmere-edit.desktop usr/share/icons/hicolor/32x32/apps/saltmere-edit.png \
         usr/share/doc/saltmere-edit/copyright; do
  [ -f "$work/root/$f" ] || { echo "missing from the package: /$f" >&2; exit 1; }
done
# "Open with" passes the folder.
grep -qx 'Exec=saltmere-edit %f' "$work/root/usr/share/applications/saltmere-edit.desktop"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6core6 qt6-qpa-plugins "fonts-arphic-uming | fonts-noto-cjk"; do
  case "$depends" in *"$d"*) ;; *) echo "Depends lacks $d: $depends" >&2; exit 1 ;; esac
done
if command -v lintian >/dev/null; then
  lintian --fail-on error --suppress-tags binary-without-manpage "$deb"
else
  echo "lintian is not installed: the package was not linted" >&2
  exit 1
fi
echo "package ok: $(basename "$deb")"
