# shellcheck shell=bash
# Builds Planivo for Windows in <repo>/build-windows against the cached libraries and packs
# what a user needs into dist/Planivo-windows-x64.zip and, from the same files, the installer
# dist/Planivo-instalador.exe.

WINDOWS_BUILD_DIR=$repo/build-windows
WINDOWS_STAGE=$WINDOWS_BUILD_DIR/package
WINDOWS_ZIP=$repo/dist/Planivo-windows-x64.zip
WINDOWS_INSTALLER=$repo/dist/Planivo-instalador.exe
# The tests that need no window; scripts/windows test runs them under Wine.
WINDOWS_TESTS=(text_codec_test settings_test sql_rewriter_test value_text_test workbook_writer_test
  result_set_test platform_windows_test)

windows_library_prefixes() {
  local IFS=';'
  printf '%s' "$(qt_prefix);$(pq_prefix);$(xlsx_prefix);$(gtest_prefix)"
}

build_windows_program() {
  local prefixes
  prefixes=$(windows_library_prefixes)
  windows_cmake -S "$repo" -B "$WINDOWS_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$prefixes" -DCMAKE_PREFIX_PATH="$prefixes" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
  nice -n 10 cmake --build "$WINDOWS_BUILD_DIR" -j2 --target Planivo planivo-exportar "${WINDOWS_TESTS[@]}"
}

# Where the DLLs that the program and its plug-ins import are looked for.
windows_dll_dirs() {
  printf '%s\n' "$(qt_prefix)/bin" "$(pq_prefix)/bin" "$(pq_prefix)/lib" "$(ssl_prefix)/bin" \
    "/usr/lib/gcc/$MINGW/12-posix" "/usr/$MINGW/lib"
}

# Windows' own DLLs: every one has an import library in MinGW's lib directory.
is_system_dll() {
  local base=${1,,}
  base=${base%.dll}
  [[ $base == api-ms-win-* || -f /usr/$MINGW/lib/lib$base.a ]]
}

# Copies into <dir> every DLL that the executables and DLLs already there import, and the
# DLLs those import in turn.
copy_imported_dlls() {
  local dir=$1 changed=1 file name found search
  while ((changed)); do
    changed=0
    while read -r name; do
      # Windows matches DLL names in any case: LIBPQ.dll is libpq.dll.
      [[ -n $(find "$dir" -maxdepth 1 -iname "$name") ]] && continue
      is_system_dll "$name" && continue
      found=
      while read -r search; do
        found=$(find "$search" -maxdepth 1 -iname "$name" | head -n 1)
        [[ -z $found ]] || break
      done < <(windows_dll_dirs)
      [[ -n $found ]] || die "no $name for the package (looked in: $(windows_dll_dirs | tr '\n' ' '))"
      "$MINGW-strip" --strip-unneeded -o "$dir/$(basename "$found")" "$found"
      changed=1
    done < <(find "$dir" -iname '*.exe' -o -iname '*.dll' | while read -r file; do
      "$MINGW-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p'
    done | sort -u)
  done
}

package_windows_program() {
  local stage=$WINDOWS_STAGE
  rm -rf "$stage"
  mkdir -p "$stage/platforms" "$stage/translations" "$(dirname "$WINDOWS_ZIP")"
  "$MINGW-strip" -o "$stage/Planivo.exe" "$WINDOWS_BUILD_DIR/src/Planivo.exe"
  "$MINGW-strip" -o "$stage/planivo-exportar.exe" "$WINDOWS_BUILD_DIR/src/planivo-exportar.exe"
  "$MINGW-strip" --strip-unneeded -o "$stage/platforms/qwindows.dll" "$(qt_prefix)/plugins/platforms/qwindows.dll"
  copy_imported_dlls "$stage"
  # Qt's own texts in Portuguese: a Qt beside its executable looks in translations/.
  cp /usr/share/qt6/translations/qtbase_pt_BR.qm "$stage/translations/"
  rm -f "$WINDOWS_ZIP"
  (cd "$stage" && zip -q -r -9 "$WINDOWS_ZIP" .)
  say "$(basename "$WINDOWS_ZIP"): $(du -k "$WINDOWS_ZIP" | cut -f1) KB, $(find "$stage" -type f | wc -l) files"
}

# The program's version, as CMake knows it from the project.
windows_program_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WINDOWS_BUILD_DIR/CMakeCache.txt"
}

# The installer from the packed files: make_windows_installer [<version> <installer>]
# (the tests make a newer version of it to try an upgrade).
make_windows_installer() {
  local version=${1:-$(windows_program_version)} installer=${2:-$WINDOWS_INSTALLER}
  local dir=$WINDOWS_BUILD_DIR/installer
  mkdir -p "$dir"
  # The uninstaller removes exactly the packed files, and the folders they are in when empty.
  (cd "$WINDOWS_STAGE" && {
    find . -type f | sort | sed 's|^\./||; s|/|\\|g; s|.*|Delete "$INSTDIR\\&"|'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g; s|.*|RMDir "$INSTDIR\\&"|'
  }) >"$dir/files.nsh"
  # The program's icon on the installer's first and last page.
  convert -size 164x314 gradient:'#ffffff-#dce8f7' \( "$repo/windows/Planivo.ico[-1]" -resize 112x112 \) \
    -gravity north -geometry +0+48 -composite BMP3:"$dir/picture.bmp"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$WINDOWS_STAGE" \
    -DFILES="$dir/files.nsh" -DSIZE_KB="$(du -sk "$WINDOWS_STAGE" | cut -f1)" \
    -DOUTFILE="$installer" -DICON="$repo/windows/Planivo.ico" -DPICTURE="$dir/picture.bmp" \
    "$repo/windows/Planivo.nsi" >/dev/null
  say "$(basename "$installer"): version $version, $(du -k "$installer" | cut -f1) KB"
}
