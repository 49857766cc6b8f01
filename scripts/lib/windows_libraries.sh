# shellcheck shell=bash
# The libraries the Windows build links with, built for x86_64-w64-mingw32 from Debian's own
# source packages. Each is installed under $WINDOWS_CACHE/<package>-<version>-r<recipe>, a
# directory that a later run reuses as it is; bump a recipe number when its build changes.

WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine64 ninja-build dpkg-dev cmake qt6-base-dev-tools qt6-translations-l10n
  xvfb xauth xdotool x11-utils imagemagick zip postgresql-15 python3-openpyxl nsis openssl
)

WINDOWS_CACHE=${PLANIVO_WINDOWS_CACHE:-/var/cache/planivo-windows}
MINGW=x86_64-w64-mingw32

QT_SOURCE=qt6-base QT_VERSION=6.4.2+dfsg-10 QT_RECIPE=1
SSL_SOURCE=openssl SSL_VERSION=3.0.20-1~deb12u2 SSL_RECIPE=1
PQ_SOURCE=postgresql-15 PQ_VERSION=15.18-0+deb12u1 PQ_RECIPE=2
XLSX_SOURCE=libxlsxwriter XLSX_VERSION=1.1.4-2 XLSX_RECIPE=1
GTEST_SOURCE=googletest GTEST_VERSION=1.12.1-0.2 GTEST_RECIPE=1

windows_prefix() { # <source> <version> <recipe>
  printf '%s/%s-%s-r%s' "$WINDOWS_CACHE" "$1" "$2" "$3"
}
qt_prefix() { windows_prefix "$QT_SOURCE" "$QT_VERSION" "$QT_RECIPE"; }
ssl_prefix() { windows_prefix "$SSL_SOURCE" "$SSL_VERSION" "$SSL_RECIPE"; }
pq_prefix() { windows_prefix "$PQ_SOURCE" "$PQ_VERSION" "$PQ_RECIPE"; }
xlsx_prefix() { windows_prefix "$XLSX_SOURCE" "$XLSX_VERSION" "$XLSX_RECIPE"; }
gtest_prefix() { windows_prefix "$GTEST_SOURCE" "$GTEST_VERSION" "$GTEST_RECIPE"; }

# A deb-src entry for the mirrors the machine already uses, so that apt-get source works.
ensure_deb_src() {
  if apt-cache showsrc "$QT_SOURCE" 2>/dev/null | grep -qx "Version: $QT_VERSION"; then
    return 0
  fi
  local sources=/etc/apt/sources.list.d/debian.sources
  if [[ -f $sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' "$sources" >/etc/apt/sources.list.d/planivo-deb-src.sources
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/planivo-deb-src.list
  fi
  say "deb-src entry added; updating the package lists"
  apt_as_root update
}

# Unpacks a Debian source package (Debian's patches applied) and prints its directory.
# Each package is fetched by itself: one that cannot be fetched stops only itself.
unpack_source() {
  local source=$1 version=$2
  local dir=$WINDOWS_CACHE/src/$source-$version
  if [[ ! -f $dir/.unpacked ]]; then
    rm -rf "$dir"
    mkdir -p "$WINDOWS_CACHE/src/download"
    (cd "$WINDOWS_CACHE/src/download" && apt-get source --download-only "$source=$version") >&2
    dpkg-source --no-copy -x "$WINDOWS_CACHE/src/download/${source}_${version#*:}.dsc" "$dir" >&2
    touch "$dir/.unpacked"
  fi
  printf '%s' "$dir"
}

# Runs a build step with its output in <log>; on failure shows the end of the log.
logged() {
  local log=$1
  shift
  if ! ("$@") >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "failed, full log: $log"
  fi
}

# cmake with the repository's toolchain file and the cached libraries visible to find_package.
windows_cmake() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" "$@"
}

# Builds one library unless its prefix is complete: build_cached <prefix> <function>
build_cached() {
  local prefix=$1 recipe=$2 name
  name=$(basename "$prefix")
  if [[ -f $prefix/.complete ]]; then
    say "$name: cached"
    return 0
  fi
  rm -rf "$prefix"
  mkdir -p "$WINDOWS_CACHE/work" "$WINDOWS_CACHE/logs"
  local start=$EPOCHREALTIME
  say "$name: building (log $WINDOWS_CACHE/logs/$name.log)"
  "$recipe" "$prefix" "$WINDOWS_CACHE/work/$name" "$WINDOWS_CACHE/logs/$name.log"
  touch "$prefix/.complete"
  rm -rf "$WINDOWS_CACHE/work/$name"
  say "$name: built in $(elapsed_since "$start") s"
}

# Qt Core, Gui, Widgets and Test with the windows platform plugin. Debian's own Qt 6.4.2 is the
# host side (moc, rcc, uic), so nothing is built for Linux. Needed flags:
# - OpenGL off with INPUT_opengl too, or dynamic OpenGL stays on;
# - tablet events off: Debian's +dfsg source drops the wintab headers the plugin needs for them;
# - Direct2D and DirectWrite 3 off, or qwindows.dll fails to link its DirectWrite font database;
# - the bundled zlib/png/pcre2/harfbuzz/double-conversion, none of the system's.
build_qt() {
  local prefix=$1 work=$2 log=$3 source
  source=$(unpack_source "$QT_SOURCE" "$QT_VERSION")
  logged "$log" windows_cmake -S "$source" -B "$work" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_freetype=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_testlib=ON
  logged "$log" nice -n 10 cmake --build "$work" -j2
  logged "$log" cmake --install "$work"
}

# OpenSSL's two DLLs (libcrypto-3-x64.dll, libssl-3-x64.dll) with their import libraries and
# headers: only the libraries are built, no openssl.exe, engines or providers. OpenSSL looks
# for openssl.cnf, engines and providers in folders built in; left to the prefix, they would be
# under C:\var\cache, which any Windows user may create. OpenSSL's own Windows defaults are
# under Program Files, writable by administrators only (Configure takes no Windows path for
# them on Linux, so make gets them).
OPENSSL_WINDOWS_DIRS=("OPENSSLDIR=C:/Program Files/Common Files/SSL"
  "ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3"
  "MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules")
build_openssl() {
  local prefix=$1 work=$2 log=$3 source
  source=$(unpack_source "$SSL_SOURCE" "$SSL_VERSION")
  rm -rf "$work"
  mkdir -p "$work"
  logged "$log" bash -c "cd '$work' && perl '$source/Configure' mingw64 shared --prefix='$prefix' \
    --libdir=lib CC=$MINGW-gcc-posix AR=$MINGW-ar RANLIB=$MINGW-ranlib RC=$MINGW-windres"
  logged "$log" nice -n 10 make -C "$work" -j2 build_libs "${OPENSSL_WINDOWS_DIRS[@]}"
  logged "$log" make -C "$work" install_dev
}

# libpq only, with OpenSSL (so that it encrypts whenever the server can, as on Linux) and
# without the other optional libraries.
build_libpq() {
  local prefix=$1 work=$2 log=$3 source ssl
  source=$(unpack_source "$PQ_SOURCE" "$PQ_VERSION")
  ssl=$(ssl_prefix)
  rm -rf "$work"
  mkdir -p "$work"
  logged "$log" bash -c "cd '$work' && '$source/configure' --host=$MINGW --prefix='$prefix' \
    CC=$MINGW-gcc-posix CPPFLAGS='-I$ssl/include' LDFLAGS='-L$ssl/lib' --with-openssl \
    --without-readline --without-icu --without-zlib --without-ldap --disable-nls"
  logged "$log" nice -n 10 make -C "$work/src/interfaces/libpq" -j2
  logged "$log" make -C "$work/src/interfaces/libpq" install
  # libpq-fe.h includes these two, which the libpq install leaves out.
  cp "$work/src/include/pg_config_ext.h" "$source/src/include/postgres_ext.h" "$prefix/include/"
}

# A static library with a CMake build of its own: cmake_library <source> <version> <prefix> <work> <log>
cmake_library() {
  local source=$1 version=$2 prefix=$3 work=$4 log=$5 dir
  dir=$(unpack_source "$source" "$version")
  logged "$log" windows_cmake -S "$dir" -B "$work" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
  logged "$log" nice -n 10 cmake --build "$work" -j2
  logged "$log" cmake --install "$work"
}

# libxlsxwriter with its bundled minizip and the MinGW zlib (zlib1.dll).
build_xlsxwriter() { cmake_library "$XLSX_SOURCE" "$XLSX_VERSION" "$@"; }

build_gtest() { cmake_library "$GTEST_SOURCE" "$GTEST_VERSION" "$@"; }

build_windows_dependencies() {
  ensure_deb_src
  build_cached "$(qt_prefix)" build_qt
  build_cached "$(ssl_prefix)" build_openssl
  build_cached "$(pq_prefix)" build_libpq
  build_cached "$(xlsx_prefix)" build_xlsxwriter
  build_cached "$(gtest_prefix)" build_gtest
}
