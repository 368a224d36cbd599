#!/usr/bin/env bash
# Tests of the built program.
#
#   program_test.sh no-display PROGRAM   started without any display, the program says so in one
#                                        line and exits non-zero
#   program_test.sh smoke PROGRAM        under a virtual X server the window "Quorlin" appears;
#                                        File, Exit (Ctrl+E) shows the thank-you box, and OK ends
#                                        the program with status 0
#
# The smoke test is skipped (status 77) only where no X server can be started.
set -uo pipefail

mode=$1
program=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

case "$mode" in
  no-display)
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" 2>&1)
    status=$?
    [ "$status" -ne 0 ] || fail "exit status 0 without a display"
    [ "$status" -lt 128 ] || fail "the program crashed (status $status): $out"
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "expected one line, got: $out"
    case "$out" in
      *"no display"*xvfb-run*QT_QPA_PLATFORM=offscreen*) ;;
      *) fail "the line does not say how to get a display: $out" ;;
    esac
    # A display that names no running server is the same case, not a crash.
    out=$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:9999 "$program" 2>&1)
    status=$?
    [ "$status" -ne 0 ] && [ "$status" -lt 128 ] || fail "status $status with a dead display: $out"
    [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "expected one line, got: $out"
    echo "PASS: $out"
    ;;

  smoke)
    for tool in xvfb-run Xvfb xdotool; do
      if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (tools/setup test installs xvfb and xdotool)"
        exit 77
      fi
    done
    if ! xvfb-run -a true >/dev/null 2>&1; then
      echo "SKIPPED: no X server can be started here (xvfb-run -a true failed)"
      exit 77
    fi
    export QUORLIN_PROGRAM=$program
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
      set -u
      export XDG_CONFIG_HOME=$(mktemp -d)
      env -u QT_QPA_PLATFORM "$QUORLIN_PROGRAM" &
      pid=$!
      wid=$(timeout 30 xdotool search --sync --onlyvisible --name "^Quorlin\$" | head -n 1)
      if [ -z "$wid" ]; then
        echo "FAIL: no window titled Quorlin appeared" >&2
        kill "$pid" 2>/dev/null
        exit 1
      fi
      echo "window $wid: $(xdotool getwindowname "$wid"), $(xdotool getwindowgeometry "$wid" | tr "\n" " ")"
      xdotool windowfocus --sync "$wid"
      xdotool key --clearmodifiers ctrl+e
      box=$(timeout 30 xdotool search --sync --onlyvisible --name "^Thank you\$" | head -n 1)
      if [ -z "$box" ]; then
        echo "FAIL: Exit showed no thank-you box" >&2
        kill "$pid" 2>/dev/null
        exit 1
      fi
      xdotool windowfocus --sync "$box"
      xdotool key Return
      for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: the program did not end after the thank-you box" >&2
        kill "$pid"
        exit 1
      fi
      wait "$pid"
      status=$?
      rm -rf "$XDG_CONFIG_HOME"
      [ "$status" -eq 0 ] || { echo "FAIL: exit status $status" >&2; exit 1; }
      echo "PASS: the window appeared, Exit closed it, status 0"
    '
    ;;

  *)
    fail "unknown mode $mode"
    ;;
esac
