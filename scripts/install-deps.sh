#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the
# editor, and nothing more: no browser engine (the update page is then a link;
# install qt6-webengine-dev for the embedded page), no X server (tests run
# offscreen). Safe to run again; skips apt when everything is in place.
set -euo pipefail
# Recommended packages are left out (Qt's recommend a GTK stack); the platform
# plugins that the tests and the window need are named instead.
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins
          libgl-dev libbenchmark-dev lintian ccache fonts-noto-cjk fonts-arphic-uming fonts-arphic-ukai qt6-translations-l10n)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
