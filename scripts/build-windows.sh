#!/usr/bin/env bash
# Cross-builds the editor for 64-bit Windows on Debian 12, runs its tests under
# Wine and packs build-windows/saltmere-edit-<version>-windows-x64.zip.
#
#   bash scripts/build-windows.sh [qt|editor|test|zip|smoke|all|ci]   (default: all)
#
# Everything comes from Debian: MinGW-w64 and Wine from its packages, Qt for
# Windows built here from Debian's own qt6-base source package, the same
# version as the host Qt, whose tools serve as host tools. That Qt is kept in
# ~/.cache/saltmere (or $SALTMERE_CACHE), keyed by its version and options,
# and taken ready built from ../shared/qt-windows when one with its key is there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${WINDOWS_BUILD_DIR:-$root/build-windows}
cache=${SALTMERE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/saltmere}
step=${1:-all}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

install_tools() {
  local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                  wine wine64 dpkg-dev zip ninja-build ccache cmake qt6-base-dev qt6-base-dev-tools
                  qt6-translations-l10n xvfb xauth)
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
# What is built, and how: a change here builds a Qt of its own.
qt_options=(
  -release -shared -nomake examples -nomake tests
  -no-opengl -no-dbus -no-feature-network -no-feature-sql -no-feature-printsupport
  -no-feature-concurrent -no-feature-xml -no-feature-testlib_selfcover
  -no-feature-tabletevent -no-feature-dynamicgl -no-feature-vulkan
  -no-feature-sqlmodel -no-feature-pdf -no-feature-printer -no-feature-cups
  -no-icu -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz
  -no-feature-imageformat_ppm -no-feature-imageformat_xbm
)
qt_key() { printf '%s\n' "$qt_version" "${qt_options[@]}" | sha1sum | cut -c1-10; }

qt_prefix() { echo "$cache/qt-${qt_version//[^0-9A-Za-z.+-]/_}-mingw-$(qt_key)"; }

# A Qt for Windows built elsewhere with this same key (in ../shared/qt-windows
# beside the checkout, or in $SALTMERE_QT_PREBUILT), whose checksum holds,
# saves the hour of building it. Its text files name the folder it was built
# in, /build/saltmere; they are made to name this cache instead.
unpack_qt() {
  local prefix=$1
  local dir=${SALTMERE_QT_PREBUILT:-$root/../shared/qt-windows}
  local name; name=$(basename "$prefix")
  [ -f "$dir/$name.tar.xz" ] && [ -f "$dir/SHA256SUMS" ] || return 1
  if ! (cd "$dir" && grep -F "  $name.tar.xz" SHA256SUMS | sha256sum -c --quiet --strict >/dev/null 2>&1); then
    echo "Qt for Windows: $dir/$name.tar.xz does not match its SHA256SUMS; building it here"
    return 1
  fi
  local unpack; unpack=$(mktemp -d "$cache/unpack.XXXXXX")
  # Called where a failure does not stop the script: each step checked here.
  if ! tar -xJf "$dir/$name.tar.xz" -C "$unpack" || [ ! -f "$unpack/$name/.complete" ] ||
     ! { grep -rlIF /build/saltmere "$unpack/$name" || true; } |
       SALTMERE_CACHE_DIR="$cache" xargs -r perl -pi -e 's{/build/saltmere}{$ENV{SALTMERE_CACHE_DIR}}g'; then
    rm -rf "$unpack"
    echo "Qt for Windows: $dir/$name.tar.xz could not be unpacked; building it here"
    return 1
  fi
  # qmake's host paths are relative: the host Qt (/usr) to this file's
  # folder, the host data to /usr. Made again for this prefix, whose depth
  # may differ from the builder's.
  perl -pi -e "s{^HostPrefix=.*}{HostPrefix=$(realpath -m --relative-to="$prefix/bin" /usr)};
               s{^HostData=.*}{HostData=$(realpath -m --relative-to=/usr "$prefix")}" \
    "$unpack/$name/bin/target_qt.conf"
  rm -rf "$prefix"
  mv "$unpack/$name" "$prefix"
  rmdir "$unpack"
  echo "Qt for Windows: unpacked from $dir/$name.tar.xz into $prefix"
}

build_qt() {
  install_tools
  qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  local prefix; prefix=$(qt_prefix)
  if [ -f "$prefix/.complete" ]; then
    echo "Qt for Windows: cached in $prefix"
    return
  fi
  mkdir -p "$cache"
  unpack_qt "$prefix" && return
  local started=$SECONDS
  local work="$cache/src-$(qt_key)"
  mkdir -p "$work"
  if [ ! -d "$work/qtbase" ]; then
    # Debian's own source package, from the suite the host Qt came from.
    if [ ! -f /etc/apt/sources.list.d/saltmere-deb-src.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $SUDO tee /etc/apt/sources.list.d/saltmere-deb-src.sources >/dev/null
      $SUDO apt-get update -qq
    fi
    (cd "$work" && apt-get source -qq --only-source "qt6-base=$qt_version" >/dev/null)
    mv "$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)" "$work/qtbase"
  fi
  # Qt 6.4's Windows platform plugin asks for the software OpenGL switch even
  # when OpenGL is off; without OpenGL there is no such switch to ask.
  local win_ctx="$work/qtbase/src/plugins/platforms/windows/qwindowsintegration.cpp"
  if grep -q 'isSoftwareGl()' "$win_ctx" && ! grep -q 'saltmere' "$win_ctx"; then
    perl -0pi -e 's/(bool QWindowsIntegration::isSoftwareGl\(\)\n\{\n)/$1    \/\/ saltmere: built without OpenGL\n#if !QT_CONFIG(dynamicgl)\n    return false;\n#endif\n/' "$win_ctx" || true
  fi
  # A build cut short by the time limit below goes on where it stopped.
  if [ ! -f "$work/build/build.ninja" ]; then
    rm -rf "$work/build"
    mkdir -p "$work/build"
    (cd "$work/build" && "$work/qtbase/configure" -prefix "$prefix" -qt-host-path /usr \
        -xplatform win32-g++ "${qt_options[@]}" -- -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF)
  fi
  # SALTMERE_QT_MINUTES: build for at most that long (CI's time is limited).
  local limit=()
  [ -n "${SALTMERE_QT_MINUTES:-}" ] && limit=(timeout --signal=INT "${SALTMERE_QT_MINUTES}m")
  if ! "${limit[@]}" cmake --build "$work/build" --parallel "$(nproc)"; then
    if [ -n "${SALTMERE_QT_MINUTES:-}" ]; then
      local left
      left=$(ninja -C "$work/build" -n 2>/dev/null | grep -c '^\[' || true)
      echo "Qt for Windows is not built yet: $SALTMERE_QT_MINUTES minutes of its build were spent in this run" \
           "and about $left steps are left; the next run goes on from there." \
           "The Windows build and its tests did NOT run this time."
      return 4
    fi
    return 1
  fi
  cmake --install "$work/build"
  touch "$prefix/.complete"
  echo "Qt for Windows built in $(( (SECONDS - started) / 60 )) min: $prefix"
  rm -rf "$work/build"
}

mingw_runtime() {
  # The MinGW runtime DLLs the program and Qt were linked against.
  local gcc_dir
  gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  echo "$gcc_dir/libstdc++-6.dll $gcc_dir/libgcc_s_seh-1.dll /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll"
}

wine_env() {
  # A Wine prefix of the build's own, made quietly once; the Qt and runtime
  # DLLs found through WINEPATH.
  export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local prefix; prefix=$(qt_prefix)
  local dirs="$prefix/bin"
  for dll in $(mingw_runtime); do dirs="$dirs;$(dirname "$dll")"; done
  export WINEPATH="$dirs"
  export QT_PLUGIN_PATH="$prefix/plugins"
  # A second one for the test that needs a display (see tests/support/under-wine.sh).
  local p
  for p in "$WINEPREFIX" "$WINEPREFIX-display"; do
    if [ ! -f "$p/system.reg" ]; then
      mkdir -p "$p"
      WINEPREFIX="$p" wineboot -i >/dev/null 2>&1 || true
      WINEPREFIX="$p" wineserver -w || true
    fi
  done
}

build_editor() {
  install_tools
  qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  local prefix; prefix=$(qt_prefix)
  if [ ! -f "$prefix/.complete" ]; then
    echo "Qt for Windows is not built yet: bash scripts/build-windows.sh qt" >&2
    return 3
  fi
  # As scripts/build.sh: ccache, where there is one, shared by every clone.
  local launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
  fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DSALTMERE_WEBENGINE=OFF -DSALTMERE_BENCH=ON >/dev/null
  cmake --build "$build" --parallel "$(nproc)"
}

run_tests() {
  wine_env
  # Wine's services start with the first program of a prefix and inherit its
  # output, which they then hold open for as long as the server runs: ctest
  # would wait on that test until every other one ended, and time it out.
  # Started here, with a server that stays, their output goes nowhere.
  wineserver -p >/dev/null 2>&1 </dev/null
  wine wineboot >/dev/null 2>&1 </dev/null || true
  local status=0
  # SALTMERE_TESTS: a ctest -R pattern, to run some of them.
  (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j"$(nproc)" \
     ${SALTMERE_TESTS:+-R "$SALTMERE_TESTS"}) || status=$?
  wineserver -k || true
  return "$status"
}

make_zip() {
  local prefix; prefix=$(qt_prefix)
  local version
  version=$(sed -n 's/^project(SaltmereEdit VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  local name="saltmere-edit-$version-windows-x64"
  local stage="$build/$name"
  if [ ! -f "$build/src/saltmere-edit.exe" ] || [ ! -f "$prefix/.complete" ]; then
    echo "No Windows build to pack yet: run bash scripts/build-windows.sh first (Qt for Windows, the editor, its tests, then this zip)." >&2
    return 3
  fi
  rm -rf "$stage" "$build/$name.zip"
  mkdir -p "$stage/platforms" "$stage/translations"
  cp "$build/src/saltmere-edit.exe" "$stage/"
  for m in Core Gui Widgets; do cp "$prefix/bin/Qt6$m.dll" "$stage/"; done
  cp "$prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
  for dll in $(mingw_runtime); do cp "$dll" "$stage/"; done
  # Qt's own texts in Chinese: the same files Debian ships.
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"
  sed "s/@VERSION@/$version/g" "$root/share/windows/README.txt" > "$stage/说明.txt"
  # Debug symbols stay in the build folder; the player gets a third of the size.
  find "$stage" \( -name '*.dll' -o -name '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
  (cd "$build" && zip -qr "$name.zip" "$name" && sha256sum "$name.zip" > SHA256SUMS)
  echo "$build/$name.zip"
}

# The zip's program in a clean Wine prefix with nothing else installed: it
# shows its window on a demo folder (real Windows platform plugin, on a
# virtual X display) and quits when asked.
smoke_zip() {
  local zip; zip=$(ls "$build"/saltmere-edit-*-windows-x64.zip | head -1)
  local work; work=$(mktemp -d)
  trap 'WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null; rm -rf "$work"' RETURN
  (cd "$work" && unzip -q "$zip")
  "$root/build/src/saltmere-demo" "$work/demo/game" "$work/demo/careers" >/dev/null 2>&1 ||
    wine "$build/src/saltmere-demo.exe" "$work/demo/game" "$work/demo/careers" >/dev/null
  local exe; exe=$(ls "$work"/*/saltmere-edit.exe)
  WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  # The new prefix is set up in the background: wait until it is done.
  WINEPREFIX="$work/prefix" wineserver -w || true
  local started=$SECONDS
  if WINEPREFIX="$work/prefix" WINEDEBUG=-all SALTMERE_QUIT_WHEN_SHOWN=1 \
     timeout 300 xvfb-run -a wine "$exe" --game-dir "$work/demo/game" --careers-dir "$work/demo/careers"; then
    echo "the zip's program showed its window and quit in a clean prefix ($((SECONDS - started)) s)"
  else
    echo "the zip's program did not start in a clean prefix" >&2
    return 1
  fi
}

case "$step" in
  qt) build_qt ;;
  editor) build_editor ;;
  test) run_tests ;;
  zip) make_zip ;;
  smoke) smoke_zip ;;
  all) build_qt && build_editor && run_tests && make_zip && smoke_zip ;;
  # As "all", but a Qt build cut short by SALTMERE_QT_MINUTES is no failure:
  # it says so and goes on at the next run.
  ci)
    status=0
    bash "$0" qt || status=$?
    if [ "$status" -eq 4 ]; then exit 0; fi
    [ "$status" -eq 0 ] || exit "$status"
    build_editor && run_tests && make_zip && smoke_zip ;;
  *) echo "unknown step: $step" >&2; exit 2 ;;
esac
