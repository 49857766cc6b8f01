# shellcheck shell=bash
# dist/Planivo-instalador.exe under Wine, in a copy of the Wine prefix so that every run starts
# on a Windows without Planivo: a silent install, the installed programs against the test
# server, a newer version installed over it, and a silent uninstall. Uses scripts/windows'
# test server and window driving.

UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Planivo'
install_prefix=
install_dir=
shortcuts=()

check_installer() {
  local version newer
  version=$(windows_program_version)
  newer=$(awk -F. -v OFS=. '{ $NF += 1; print }' <<<"$version")
  # The newer version: the same files, the installer's version raised.
  make_windows_installer "$newer" "$work/Planivo-instalador-$newer.exe"

  # The window run left its programs in the shared prefix: end them before copying it.
  end_wine_programs
  install_prefix=$work/wine-install
  cp -a "$WINE_PREFIX_DIR" "$install_prefix"
  export WINEPREFIX=$install_prefix
  install_dir=$(wine_folder LOCALAPPDATA)/Programs/Planivo
  shortcuts=("$(wine_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Planivo.lnk"
    "$(wine_folder USERPROFILE)/Desktop/Planivo.lnk")

  install_silently "$WINDOWS_INSTALLER" "$version"
  check_file_properties "$install_dir/Planivo.exe" "$version"
  check_file_properties "$install_dir/planivo-exportar.exe" "$version"
  check_installed_programs
  # The settings and the last workbook must outlive the upgrade.
  mkdir "$work/before"
  cp "$install_dir/Config.ini" "$install_dir/Exporta_Quorvi.xlsx" "$work/before/"
  install_silently "$work/Planivo-instalador-$newer.exe" "$newer"
  check_user_files_kept "the upgrade"
  uninstall_silently
  # As a company deploys it: another folder, with a space in its name. cmd hands the
  # installer its command line as typed; /D= takes the rest of it, spaces and all.
  install_dir=$(winepath -u 'C:\Programas da Empresa\Planivo')
  wine cmd /c "$(winepath -w "$WINDOWS_INSTALLER") /S /D=$(winepath -w "$install_dir")" ||
    die "the installer with /D failed"
  wineserver -w
  check_installed "$version"
}

install_silently() {
  local installer=$1 version=$2
  wine "$installer" /S || die "$(basename "$installer") /S failed"
  wineserver -w
  check_installed "$version"
}

# Every packed file in its place, the uninstaller, the shortcuts and the registration.
check_installed() {
  local version=$1 file shortcut
  while read -r file; do
    cmp -s "$WINDOWS_STAGE/$file" "$install_dir/$file" || die "$file is not installed as packed"
  done < <(cd "$WINDOWS_STAGE" && find . -type f)
  [[ -f $install_dir/Desinstalar.exe ]] || die "no uninstaller in $install_dir"
  for shortcut in "${shortcuts[@]}"; do
    [[ -f $shortcut ]] || die "no shortcut $shortcut"
  done
  check_registered DisplayName Planivo
  check_registered DisplayVersion "$version"
  check_registered Publisher "Quorvi Informática"
  check_registered DisplayIcon "$(registered InstallLocation)\\Planivo.exe,0"
  check_registered QuietUninstallString "\"$(registered InstallLocation)\\Desinstalar.exe\" /S"
  say "installed: Planivo $version in $(registered InstallLocation), $(($(registered EstimatedSize))) KB," \
    "shortcuts in the Start menu and on the desktop"
}

# A value of Planivo's uninstall key; reg prints in the console's code page.
registered() {
  wine reg query "$UNINSTALL_KEY" /v "$1" 2>/dev/null | iconv -f CP850 -t UTF-8 | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

check_registered() {
  local value
  value=$(registered "$1")
  [[ $value == "$2" ]] || die "the uninstall key's $1 is \"$value\", not \"$2\""
}

# Windows reads the icon and the version information from the file's resources; windres
# prints them as resource script text (a string with letters beyond ASCII as L"...").
check_file_properties() {
  local exe=$1 version=$2 resources
  resources=$("$MINGW-windres" -J coff -O rc -i "$exe")
  grep -q 'RT_GROUP_ICON' <<<"$resources" || die "$exe has no icon"
  grep -qF 'VALUE "CompanyName", L"Quorvi Inform\341tica"' <<<"$resources" ||
    die "$exe does not name its company"
  grep -qE "VALUE \"ProductVersion\", L?\"${version//./\\.}\"" <<<"$resources" ||
    die "$exe has not the version $version in its properties"
}

# The installed Planivo.exe connects to the test server, and planivo-exportar.exe exports.
check_installed_programs() {
  printf '[Dados]\r\nIP_Servidor=127.0.0.1\r\n' >"$install_dir/Config.ini"
  start_and_connect "$install_dir"
  end_wine_programs
  (cd "$install_dir" && LC_ALL=$PLANIVO_TEST_LOCALE exec wine planivo-exportar.exe --consulta "empresas por nome") \
    >"$work/exportar.out" 2>"$work/exportar.err" ||
    die "the installed planivo-exportar.exe failed: $(cat "$work/exportar.err")"
  say "installed planivo-exportar.exe: $(cat "$work/exportar.out")"
  check_workbook "$install_dir/Exporta_Quorvi.xlsx" "$SMOKE_SQL"
}

check_user_files_kept() {
  local file
  for file in Config.ini Exporta_Quorvi.xlsx; do
    cmp -s "$work/before/$file" "$install_dir/$file" || die "$1 did not keep $file"
  done
  say "$1 kept Config.ini and Exporta_Quorvi.xlsx"
}

# The uninstaller, started as the list of installed programs names it, copies itself away and
# returns at once; the copy does the work.
uninstall_silently() {
  local file shortcut
  wine "$(registered InstallLocation)\\Desinstalar.exe" /S || die "Desinstalar.exe /S failed"
  wineserver -w
  while read -r file; do
    [[ ! -e $install_dir/$file ]] || die "$file is still there after the uninstall"
  done < <(cd "$WINDOWS_STAGE" && find . -type f)
  [[ ! -e $install_dir/Desinstalar.exe ]] || die "the uninstaller is still there"
  for shortcut in "${shortcuts[@]}"; do
    [[ ! -e $shortcut ]] || die "the shortcut $shortcut is still there"
  done
  [[ -z $(registered DisplayName) ]] || die "Planivo is still registered for uninstalling"
  check_user_files_kept "the silent uninstall"
}
