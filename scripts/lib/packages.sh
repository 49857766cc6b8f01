# shellcheck shell=bash
# The Debian 12 packages that building, testing and the demo need, installed only when missing,
# and the Brazilian Portuguese locale that the tests run in.

PLANIVO_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libpq-dev libxlsxwriter-dev libgtest-dev googletest
  postgresql-15 python3-openpyxl libreoffice-calc-nogui
  xvfb xauth fonts-dejavu-core locales
)
# What the desktop needs to open the exported workbook.
PLANIVO_DEMO_PACKAGES=(xdg-utils)

PLANIVO_TEST_LOCALE=pt_BR.UTF-8

# Runs "$@" as root: directly when we are root, else through sudo.
as_root() {
  if ((EUID == 0)); then
    "$@"
  else
    command -v sudo >/dev/null || die "not root and no sudo; as root run: $*"
    sudo "$@"
  fi
}

# Installs the common packages and any given as arguments.
ensure_packages() {
  local missing=() package
  for package in "${PLANIVO_PACKAGES[@]}" "$@"; do
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
  if ((${#missing[@]} == 0)); then
    say "all packages present"
    return 0
  fi
  say "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Generates the tests' locale with Debian's locale-gen when glibc does not have it yet.
ensure_test_locale() {
  local name=${PLANIVO_TEST_LOCALE%.UTF-8}
  if locale -a 2>/dev/null | grep -qix "$name\.utf-\?8"; then
    say "locale $PLANIVO_TEST_LOCALE present"
    return 0
  fi
  say "generating locale $PLANIVO_TEST_LOCALE"
  as_root sed -i "s/^# *\($PLANIVO_TEST_LOCALE UTF-8\)/\1/" /etc/locale.gen
  as_root grep -q "^$PLANIVO_TEST_LOCALE UTF-8" /etc/locale.gen ||
    echo "$PLANIVO_TEST_LOCALE UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen
}
