#!/usr/bin/env bash
# Tests of the built program.
#
#   program_test.sh no-display PROGRAM   started without any display, the program says so in one
#                                        line and exits non-zero
#   program_test.sh smoke PROGRAM        under a virtual X server the window "Quorlin" appears;
#                                        File, Exit (Ctrl+E) shows the thank-you box, and OK ends
#                                        the program with status 0
#
#   program_test.sh command-line PROGRAM VERSION
#                                        without any display: --help, --version, bad arguments,
#                                        and quorlin --compare over real trees: its log, exit
#                                        statuses, errors, Ctrl+C (also with the log going into a
#                                        pipe nobody reads), records in place of the log (--format),
#                                        and the recent folders left alone
#   program_test.sh limits PROGRAM [sanitized]
#                                        quorlin --compare --content under tight limits of address
#                                        space (not under the sanitizers, which need terabytes of
#                                        it) and of open files: each run either completes with the
#                                        whole report or ends with a line of its own and status 2,
#                                        never with a signal or a hang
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

  command-line)
    version=$3
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work/config" "$work/home"
    # No display at all, and a user whose settings would show any write to the recent folders.
    q() {
      env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" \
        XDG_CONFIG_HOME="$work/config" "$program" "$@" >"$work/out" 2>"$work/err"
    }
    expect() {  # expect STATUS WHAT: the last q's status, stdout and stderr
      [ "$status" -eq "$1" ] || fail "$2: status $status, not $1; stderr: $(cat "$work/err")"
    }

    q --help; status=$?
    expect 0 "--help"
    [ "$(head -n 1 "$work/out")" = "Usage: quorlin [LEFT [RIGHT]]" ] || fail "--help: $(cat "$work/out")"
    [ ! -s "$work/err" ] || fail "--help wrote to stderr: $(cat "$work/err")"
    q --version; status=$?
    expect 0 "--version"
    [ "$(cat "$work/out")" = "quorlin $version" ] || fail "--version: $(cat "$work/out")"
    for bad in "--bogus" "--compare $work" "--tables all --compare $work $work" "a b c"; do
      # shellcheck disable=SC2086
      q $bad; status=$?
      expect 2 "$bad"
      [ ! -s "$work/out" ] || fail "$bad wrote to stdout: $(cat "$work/out")"
      grep -q '^quorlin: ' "$work/err" && grep -q '^Usage: quorlin' "$work/err" ||
        fail "$bad: no message and usage on stderr: $(cat "$work/err")"
    done

    mkdir -p "$work/l/sub" "$work/r/sub"
    printf 'abc' >"$work/l/sub/f"
    printf 'abc' >"$work/r/sub/f"
    q --compare --content "$work/l" "$work/r/"; status=$?
    expect 0 "identical trees"
    expected=$(printf '%s\n' "Starting collecting files..." "Done. Start comparing..." \
      "\\sub\\f is identical." "Done." "" "Report: " "# of pairs examined totally: 1" \
      "# of identical pairs: 1" "# of different pairs: 0" "# of files only left has: 0" \
      "# of files only right has: 0" "----------" "")
    [ "$(cat "$work/out")" = "$expected" ] || fail "the log of identical trees: $(cat "$work/out")"
    [ ! -s "$work/err" ] || fail "a comparison wrote to stderr: $(cat "$work/err")"
    printf 'x' >"$work/r/only"
    q --compare "$work/l" "$work/r"; status=$?
    expect 1 "a file only right"
    grep -qx '# of files only right has: 1' "$work/out" || fail "the report: $(cat "$work/out")"
    q --compare "$work/missing" "$work/r"; status=$?
    expect 2 "a missing left folder"
    [ "$(cat "$work/err")" = "Left dir does not exist." ] || fail "the check: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "a failed check wrote a log: $(cat "$work/out")"

    # The records in place of the log: read by xargs -0 and by line, a name holding a line end
    # among them; a failed check writes none.
    mkdir -p "$work/fl" "$work/fr"
    printf 'a' >"$work/fl/two"$'\n'"lines"
    printf 'a' >"$work/fr/two"$'\n'"lines"
    printf 'ab' >"$work/fl/-dash"
    printf 'abc' >"$work/fr/-dash"
    q --compare --format nul "$work/fl" "$work/fr"; status=$?
    expect 1 "--format nul"
    got=$(xargs -0 -n 2 printf '%s:%s/' <"$work/out")
    case "$got" in
      "identical:two"$'\n'"lines/size:-dash/" | "size:-dash/identical:two"$'\n'"lines/") ;;
      *) fail "--format nul through xargs -0: $got" ;;
    esac
    q --compare --content --format tsv "$work/fl" "$work/fr"; status=$?
    expect 1 "--format tsv"
    [ "$(head -n 1 "$work/out")" = "$(printf 'status\tpath\tleft_size\tright_size')" ] &&
      [ "$(wc -l <"$work/out")" -eq 3 ] &&
      grep -qxF "$(printf 'identical\t"two\\nlines"\t1\t1')" "$work/out" &&
      grep -qxF "$(printf 'size\t-dash\t2\t3')" "$work/out" || fail "--format tsv: $(cat "$work/out")"
    [ ! -s "$work/err" ] || fail "--format tsv wrote to stderr: $(cat "$work/err")"
    q --compare --format jsonl "$work/missing" "$work/fr"; status=$?
    expect 2 "--format jsonl with a missing left folder"
    [ ! -s "$work/out" ] || fail "a failed check wrote records: $(cat "$work/out")"
    [ "$(cat "$work/err")" = "Left dir does not exist." ] || fail "the check: $(cat "$work/err")"

    # Ctrl+C: the log goes into a pipe that is not read on, so the run is surely in its main loop
    # and far from its end when the signal comes; then the rest is read.
    mkdir -p "$work/big/l" "$work/big/r"
    (cd "$work/big/l" && seq -f 'file%g' 1 20000 | xargs touch)
    (cd "$work/big/r" && seq -f 'file%g' 1 20000 | xargs touch)
    mkfifo "$work/fifo"
    # A background job of a script starts with SIGINT ignored, which the program respects.
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" \
      XDG_CONFIG_HOME="$work/config" env --default-signal=INT \
      "$program" --compare "$work/big/l" "$work/big/r" >"$work/fifo" 2>"$work/err" &
    pid=$!
    exec 3<"$work/fifo"
    while IFS= read -r line <&3; do
      [ "$line" != "Done. Start comparing..." ] || break
    done
    kill -INT "$pid"
    cat <&3 >"$work/out"
    exec 3<&-
    wait "$pid"
    status=$?
    expect 130 "Ctrl+C"
    [ "$(tail -n 1 "$work/out")" = "Comparing stopped." ] || fail "Ctrl+C: the log ends with $(tail -n 1 "$work/out")"
    ! grep -q '^Report: ' "$work/out" || fail "a stopped run wrote its report"
    lines=$(wc -l <"$work/out")
    [ "$lines" -gt 1 ] && [ "$lines" -lt 20000 ] || fail "Ctrl+C: $lines lines after the start"

    # Ctrl+C with records going into the pipe: the run stops as with the log, and its summary,
    # the last line, says so.
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" \
      XDG_CONFIG_HOME="$work/config" env --default-signal=INT \
      "$program" --compare --format jsonl "$work/big/l" "$work/big/r" >"$work/fifo" 2>"$work/err" &
    pid=$!
    exec 3<"$work/fifo"
    IFS= read -r line <&3
    case "$line" in
      '{"type":"header",'*) ;;
      *) fail "--format jsonl: the first line is $line" ;;
    esac
    kill -INT "$pid"
    cat <&3 >"$work/out"
    exec 3<&-
    wait "$pid"
    status=$?
    expect 130 "Ctrl+C with --format jsonl"
    tail -n 1 "$work/out" | grep -q '^{"type":"summary",.*"stopped":true}$' ||
      fail "Ctrl+C with --format jsonl: the last line is $(tail -n 1 "$work/out")"
    records=$(grep -c '"type":"entry"' "$work/out")
    [ "$records" -lt 20000 ] || fail "Ctrl+C with --format jsonl: all $records records were written"

    # Ctrl+C with the log going into a pipe that a reader holds open and never reads: the program,
    # held by the full pipe, ends at once with 130 all the same.
    exec 4<>"$work/fifo"
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" \
      XDG_CONFIG_HOME="$work/config" env --default-signal=INT \
      "$program" --compare "$work/big/l" "$work/big/r" >"$work/fifo" 2>"$work/err" &
    pid=$!
    for _ in $(seq 1 200); do
      grep -q pipe_write "/proc/$pid/wchan" 2>/dev/null && break
      sleep 0.05
    done
    kill -INT "$pid"
    # A generous bound, only so that a program that never ends fails the test.
    for _ in $(seq 1 200); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid"
      wait "$pid"
      fail "Ctrl+C with a pipe nobody reads: the program was still waiting for the reader after 20 s"
    fi
    wait "$pid"
    status=$?
    exec 4<&-
    expect 130 "Ctrl+C with a pipe nobody reads"

    leftover=$(find "$work/config" "$work/home" -mindepth 1)
    [ -z "$leftover" ] || fail "the command line wrote settings: $leftover"
    # Without --compare, a bad argument is still a bad argument, display or none.
    q --bogus "$work/l"; status=$?
    expect 2 "the window with a bad option"
    echo "PASS: --help, --version, bad arguments, exit statuses 0 1 2 130 (Ctrl+C after $lines of 20000 lines, and after $records records), records for xargs -0 and by line, no settings written"
    ;;

  limits)
    sanitized=${3:-}
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    for side in l r; do
      for folder in a b c; do
        mkdir -p "$work/$side/$folder"
        for i in $(seq 1 300); do printf '%s' "$i" >"$work/$side/$folder/f$i"; done
      done
    done
    # limited DESCRIPTION MAY_FAIL COMMAND...: the comparison of the two trees, run by COMMAND
    # followed by the program's arguments, completes with the whole report; where MAY_FAIL is
    # "may-fail" it may instead end with status 2 and a line of its own on standard error.
    limited() {
      local what=$1 may_fail=$2
      shift 2
      timeout 60 "$@" --compare --content "$work/l" "$work/r" >"$work/out" 2>"$work/err"
      local status=$?
      case $status in
        0)
          grep -qx '# of identical pairs: 900' "$work/out" ||
            fail "$what: the report is not whole: $(tail -n 8 "$work/out")"
          ;;
        2)
          [ "$may_fail" = may-fail ] || fail "$what: status 2: $(cat "$work/err")"
          grep -q '^quorlin: ' "$work/err" || fail "$what: status 2 without a line that says why"
          ;;
        124) fail "$what: the program hung" ;;
        *) fail "$what: status $status: $(tail -c 400 "$work/err")" ;;
      esac
      echo "$what: status $status"
    }
    if [ -z "$sanitized" ]; then
      limited "--as=120M" may-fail prlimit --as=$((120 << 20)) "$program"
      for mib in 200 300 400 800; do
        limited "--as=${mib}M" complete prlimit --as=$((mib << 20)) "$program"
      done
    fi
    # With few files left to open, the sanitizers' own checks fail (they read the maps of the
    # process): they begin at 10.
    least=5
    [ -z "$sanitized" ] || least=10
    for files in 5 6 8 10 12 20 40; do
      [ "$files" -ge "$least" ] || continue
      limited "--nofile=$files" may-fail prlimit --nofile="$files" "$program"
    done
    # A soft limit below the hard one is raised to it.
    limited "--nofile=6:4096" complete prlimit --nofile=6:4096 "$program"
    echo "PASS: no crash and no hang at the limits"
    ;;

  *)
    fail "unknown mode $mode"
    ;;
esac
