# shellcheck shell=bash
# The Debian 12 packages that building, testing and the demo need, installed only when missing,
# and the Brazilian Portuguese locale that the tests run in.

PLANIVO_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  libpq-dev libxlsxwriter-dev libminizip-dev zlib1g-dev libgtest-dev googletest
  postgresql-15 python3-openpyxl libreoffice-calc-nogui
  xvfb xauth fonts-dejavu-core locales
)
# What the desktop needs to open the exported workbook: the launcher that "Abrir Arquivo"
# calls and a spreadsheet program. Gnumeric, because LibreOffice with a window
# (libreoffice-calc) cannot be installed beside the tests' libreoffice-calc-nogui.
PLANIVO_DEMO_PACKAGES=(xdg-utils gnumeric)

PLANIVO_TEST_LOCALE=pt_BR.UTF-8

# Installs the common packages and any given as arguments.
ensure_packages() {
  ensure_debian_packages "${PLANIVO_PACKAGES[@]}" "$@"
}

# Installs those of the given packages that are missing.
ensure_debian_packages() {
  local missing=() package
  for package in "$@"; do
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
  if ((${#missing[@]} == 0)); then
    say "all packages present"
    return 0
  fi
  ((EUID == 0)) || command -v sudo >/dev/null ||
    die "missing packages and no sudo; as root run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  say "installing: ${missing[*]}"
  apt_as_root update
  apt_as_root install -y --no-install-recommends "${missing[@]}"
}

# apt-get as root. Others may be installing at the same moment: a busy lock is waited for.
apt_as_root() {
  local as_root=() attempt log status
  ((EUID == 0)) || as_root=(sudo)
  log=$(mktemp)
  for attempt in $(seq 1 60); do
    status=0
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=600 "$@" 2> >(tee "$log" >&2) || status=$?
    wait
    if ((status == 0)) || ! grep -qi 'lock' "$log"; then
      rm -f "$log"
      return "$status"
    fi
    say "apt is busy, trying again ($attempt)"
    sleep 10
  done
  rm -f "$log"
  return 1
}

# Runs "$@" as root: directly when we are root, else through sudo.
as_root() {
  if ((EUID == 0)); then
    "$@"
  else
    command -v sudo >/dev/null || die "not root and no sudo; as root run: $*"
    sudo "$@"
  fi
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
