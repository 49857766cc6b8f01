# shellcheck shell=bash
# Windows programs under Wine on a virtual X display: the display, a private Wine prefix,
# and the driving of Planivo.exe's main window with xdotool.

WINE_PREFIX_DIR=$WINDOWS_CACHE/wine-prefix
# No Mono or Gecko: Wine would otherwise offer to download them in a dialog. No menu builder:
# it would copy the Start-menu shortcuts that the installer makes into the desktop's menus.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=-all

# Starts Xvfb on a free display number and exports DISPLAY; sets xvfb_pid.
start_virtual_display() {
  local dir=$1 display
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [[ -s $dir/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || die "Xvfb did not start: $(cat "$dir/xvfb.log")"
    sleep 0.1
  done
  [[ -s $dir/display ]] || die "Xvfb gave no display number"
  display=$(head -n 1 "$dir/display")
  export DISPLAY=:$display
}

# The Wine prefix is made once (about a minute) and kept with the cached libraries.
prepare_wine_prefix() {
  export WINEPREFIX=$WINE_PREFIX_DIR
  if [[ ! -f $WINEPREFIX/.complete ]]; then
    rm -rf "$WINEPREFIX"
    say "creating the Wine prefix $WINEPREFIX"
    (wine wineboot --init && wineserver -w) >"$WINDOWS_CACHE/logs/wine-prefix.log" 2>&1 ||
      die "wineboot failed: $(tail -n 20 "$WINDOWS_CACHE/logs/wine-prefix.log")"
    touch "$WINEPREFIX/.complete"
  fi
  keep_wine_out_of_home
}

# Wine links the prefix's Desktop, Documents and the like to the home folder, where a shortcut
# made on the Windows desktop would then land. Plain folders keep everything in the prefix.
keep_wine_out_of_home() {
  local link
  for link in "$WINEPREFIX"/drive_c/users/*/*; do
    if [[ -L $link ]]; then
      rm "$link"
      mkdir "$link"
    fi
  done
}

# The Unix path of a folder that Windows names in an environment variable (LOCALAPPDATA, ...).
wine_folder() {
  winepath -u "$(wine cmd /c "echo %$1%" | tr -d '\r')"
}

# A Unix directory as a Windows path on Wine's Z: drive.
wine_path() {
  local path=${1//\//\\}
  printf 'Z:%s' "$path"
}

# Waits for a top-level window with this exact name and prints its X id.
wait_for_window() {
  local name=$1 seconds=$2 id
  for _ in $(seq 1 $((seconds * 2))); do
    id=$(xdotool search --onlyvisible --name "^$name\$" 2>/dev/null | head -n 1) || true
    if [[ -n $id ]]; then
      printf '%s' "$id"
      return 0
    fi
    sleep 0.5
  done
  return 1
}

# Clicks at a point of a window's client area.
click_at() {
  xdotool mousemove --sync --window "$1" "$2" "$3" click 1
}

window_gone() {
  ! xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'
}

window_size() {
  xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

# Waits until a command succeeds, up to <seconds>.
wait_until() {
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 2))); do
    "$@" && return 0
    sleep 0.5
  done
  return 1
}
