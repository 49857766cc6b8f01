# shellcheck shell=bash
# Shared by the scripts in scripts/: messages and phase timing.

say() { printf '[%s] %s\n' "${PLANIVO_SCRIPT:-planivo}" "$*"; }

die() {
  printf '[%s] error: %s\n' "${PLANIVO_SCRIPT:-planivo}" "$*" >&2
  exit 1
}

# Runs "$@" as one named phase and prints how long it took.
phase() {
  local name=$1 start=$EPOCHREALTIME
  shift
  say "$name..."
  "$@"
  say "$name: $(elapsed_since "$start") s"
}

elapsed_since() {
  local now=$EPOCHREALTIME
  awk -v a="$1" -v b="$now" 'BEGIN { printf "%.1f", b - a }'
}
