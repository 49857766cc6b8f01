# shellcheck shell=bash
# Configures and builds the project in <repo>/build.

build_project() {
  local repo=$1
  cmake -S "$repo" -B "$repo/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$repo/build" -j2
}

planivo_executable() {
  printf '%s/build/src/Planivo' "$1"
}
