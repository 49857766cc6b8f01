# shellcheck shell=bash
# The Debian 12 packages that building, testing and the demo need, installed only when missing.

PLANIVO_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libpq-dev libxlsxwriter-dev libminizip-dev zlib1g-dev libgtest-dev googletest
  postgresql-15 python3-openpyxl libreoffice-calc-nogui
  xvfb xauth fonts-dejavu-core
)

ensure_packages() {
  local missing=() package
  for package in "${PLANIVO_PACKAGES[@]}"; do
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
  if ((${#missing[@]} == 0)); then
    say "all packages present"
    return 0
  fi

  local as_root=()
  if ((EUID != 0)); then
    command -v sudo >/dev/null ||
      die "missing packages and no sudo; as root run: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
    as_root=(sudo)
  fi
  say "installing: ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
}
