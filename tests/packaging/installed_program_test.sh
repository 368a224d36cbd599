#!/usr/bin/env bash
# The installed program, seen as a user sees it: builds the Debian package, unpacks it into a
# throwaway root, starts the unpacked program from its desktop entry on a virtual X server and
# drives it with the keyboard alone. It starts the program as a file manager's "Open With" does on
# two generated folders, which fill the two boxes, unticks Ignore Content, starts the comparison
# with Alt+S, confirms the report, exports the log without tables with Ctrl+O into a file typed
# into the save dialog, leaves with Ctrl+E, and checks the exported file byte for byte. Then the
# installed program's command line compares the same folders without a display and must export
# the same file.
#
#   installed_program_test.sh CPACK_CONFIG VERSION
#
# Exits 77 (skipped) when xvfb-run, xdotool or the Debian tools are not installed. Every wait is
# bounded, so a window that never comes fails the test instead of hanging it.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Seconds to wait for a window to come or to go, and for the program to end.
readonly window_timeout=15

if [ "${1:-}" = --inside-x ]; then
  inside_x=1
  work=$2
else
  inside_x=0
  config=$1
  version=$2
fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits for the first visible window whose title is exactly $1 and gives it the keyboard focus;
# $2 says what the window should have followed. xdotool matches titles without regard to case,
# and the program has a hidden window called "quorlin" too, hence --onlyvisible.
wait_window() {
  local id
  id=$(timeout "$window_timeout" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null |
    head -n 1) || true
  if [ -z "$id" ]; then
    echo "visible windows:" >&2
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      echo "  $(xdotool getwindowname "$id" 2>/dev/null)" >&2
    done
    fail "no window \"$1\" within ${window_timeout}s${2:-}"
  fi
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  # The toolkit takes the focus change a moment after the server does.
  sleep 0.3
}

wait_gone() {
  local i
  for ((i = 0; i < window_timeout * 10; i++)); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the window \"$1\" is still open after ${window_timeout}s"
}

keys() {
  xdotool key --clearmodifiers --delay 60 "$@"
  sleep 0.2
}

type_text() {
  xdotool type --clearmodifiers --delay 15 "$1"
  sleep 0.2
}

# The part that runs on the virtual X server; xvfb-run starts it with DISPLAY set.
drive() {
  local root=$work/root
  local app_pid

  # A fresh user: an empty home, no settings, a locale whose short date the check below knows,
  # and no desktop session that would bring another platform theme or native dialogs.
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export LC_ALL=C.UTF-8 LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
  unset QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID \
    KDE_FULL_SESSION WAYLAND_DISPLAY QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS \
    DBUS_SESSION_BUS_ADDRESS
  # A sanitizer build of the program reports leaks of its own, not those of system libraries.
  export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"

  # Started as a file manager's "Open With" starts it on two folders: the Exec line of the desktop
  # entry with its %F field given both, and the unpacked bin folder first on the PATH.
  local exec_line
  exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/quorlin.desktop")
  [ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
  [[ $exec_line == *%F* ]] || fail "the desktop entry's Exec line takes no folders: $exec_line"
  exec_line=${exec_line//%F/\"$work/left\" \"$work/right\"}
  PATH="$root/usr/bin:$PATH" sh -c "exec $exec_line" >"$work/program.log" 2>&1 &
  app_pid=$!
  echo "$app_pid" >"$work/program.pid"

  # The two folders are in the boxes; nothing has started.
  wait_window Quorlin
  keys alt+i
  # Start ("&Start") and Show ("&Show") share the access key S; while idle it presses Start.
  keys alt+s
  wait_window Report " after Alt+S (did the comparison start?)"
  keys Return
  wait_gone Report

  wait_window Quorlin
  keys ctrl+o
  wait_window Save " after Ctrl+O"
  # The file name box has the focus in Qt's save dialog.
  type_text "$work/export/quorlin-log.txt"
  keys Return
  wait_window Success " after the save dialog"
  keys Return
  wait_gone Success

  wait_window Quorlin
  keys ctrl+e
  wait_window "Thank you" " after Ctrl+E"
  keys Return

  local i status=0
  for ((i = 0; i < window_timeout * 10; i++)); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "the program is still running ${window_timeout}s after Exit"
  fi
  wait "$app_pid" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

if ((inside_x)); then
  drive
  exit 0
fi

for tool in cpack dpkg-deb xvfb-run xauth xdotool timeout; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (tools/setup installs it); the installed program was not driven"
    exit 77
  fi
done

work=$(mktemp -d)
cleanup() {
  if [ -f "$work/program.pid" ]; then
    kill "$(cat "$work/program.pid")" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The package, unpacked as dpkg would install it, but under a throwaway root.
if ! cpack --config "$config" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack did not build the package"
fi
deb="$work/out/quorlin_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no package $(basename "$deb")"
dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/bin/quorlin" ] || fail "the package has no usr/bin/quorlin"

# Two trees with one path of every kind: an identical pair, a path only the left has, a pair
# different in content only, a pair different in size and content, and a path only the right has.
mkdir -p "$work/left/sub" "$work/right/sub" "$work/export"
printf 0123456789 >"$work/left/x.txt"
printf 0123456789 >"$work/right/x.txt"
printf abc >"$work/left/z.txt"
printf abcd >"$work/left/c.txt"
printf abce >"$work/right/c.txt"
printf 12345 >"$work/left/sub/y.txt"
printf 1234567 >"$work/right/sub/y.txt"
printf wwww >"$work/right/w.txt"

# The left folder's files come in the order of its listing (ls -U keeps the directory's own
# order), then those of its one subfolder.
declare -A outcome=(
  [x.txt]="is identical."
  [z.txt]="doesn't exist under $work/right."
  [c.txt]="is different in content only."
)
log_lines=("Starting collecting files..." "Done. Start comparing...")
while IFS= read -r name; do
  if [ -f "$work/left/$name" ]; then
    log_lines+=("\\$name ${outcome[$name]}")
  fi
done < <(ls -U "$work/left")
log_lines+=("\\sub\\y.txt is different in size and content."
  "Done." ""
  "Report: "
  "# of pairs examined totally: 4"
  "# of identical pairs: 1"
  "# of different pairs: 2"
  "# of files only left has: 1"
  "# of files only right has: 1"
  "----------" "")

# The date line is the short date of the C locale as Qt writes it ("22 Dec 2026"); the date is
# taken before and after the run, so a run across midnight matches either day.
date_before=$(LC_ALL=C date '+%-d %b %Y')
status=0
# xvfb-run -a takes the first free display from the one given; starting elsewhere than its default
# keeps two tests that start servers at the same moment from racing for the same display.
timeout -k 5 100 xvfb-run -a -n $((200 + $$ % 300)) -s "-screen 0 1280x1024x24 -nolisten tcp" \
  -e "$work/xvfb.log" "$0" --inside-x "$work" || status=$?
date_after=$(LC_ALL=C date '+%-d %b %Y')
if [ "$status" -ne 0 ]; then
  echo "--- program output"
  cat "$work/program.log" 2>/dev/null || true
  echo "--- X server output"
  cat "$work/xvfb.log" 2>/dev/null || true
  fail "driving the program failed (status $status)"
fi

exported=$work/export/quorlin-log.txt
[ -f "$exported" ] || fail "no exported log at $exported"
for day in "$date_before" "$date_after"; do
  {
    printf '%s\r\n' "$day"
    printf '%s\r\n' "${log_lines[@]}"
  } >"$work/expected.txt"
  if cmp -s "$work/expected.txt" "$exported"; then
    # The command line, without a display, exports the same file over the same folders.
    cli_status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C.UTF-8 HOME="$work/home" \
      XDG_CONFIG_HOME="$work/home/.config" "$work/root/usr/bin/quorlin" --compare --content \
      --export "$work/export/cli.txt" "$work/left" "$work/right" >"$work/cli.out" ||
      cli_status=$?
    [ "$cli_status" -eq 1 ] || fail "quorlin --compare ended with status $cli_status, not 1"
    date_now=$(LC_ALL=C date '+%-d %b %Y')
    if ! cmp -s "$exported" "$work/export/cli.txt" && [ "$date_now" = "$day" ]; then
      diff <(cat -A "$exported") <(cat -A "$work/export/cli.txt") || true
      fail "quorlin --compare exported another file than the window"
    fi
    echo "the installed program compared the trees and exported the expected log, from the" \
      "window and from the command line"
    exit 0
  fi
done
echo "--- expected (cat -A), then the exported file"
cat -A "$work/expected.txt"
echo "---"
cat -A "$exported"
fail "the exported log is not the expected one"
