# shellcheck shell=bash disable=SC2034
# cli-content-200k: quorlin --compare --content over the 200,000 pair, the whole process timed from
# its start to its exit (the log going to a file), against diff comparing the same trees; both
# read every pair of the same size. The data, its warming and the peer are content-200k's.

source "$BENCH_HERE/cases/content-200k.sh"

case_limit=0.5
unset -f case_limit_on_cores

# Runs the command with its standard output into out, timed from its start to its exit; sets
# cli_wall, cli_status and cli_peak (MiB, when GNU time is there to measure it, else 0).
cli_run_timed() {
  local out=$1 rss=$2 t0
  shift 2
  cli_status=0
  cli_peak=0
  t0=$EPOCHREALTIME
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%M' -o "$rss" "$@" >"$out" 2>/dev/null || cli_status=$?
  else
    "$@" >"$out" 2>/dev/null || cli_status=$?
  fi
  cli_wall=$(bench_elapsed "$t0")
  if [ -s "$rss" ]; then
    # GNU time puts a line about a non-zero exit status before the figure.
    cli_peak=$(tail -n 1 "$rss" | awk '{ printf "%.1f", $1 / 1024 }')
  fi
}

# Prints wall_s, peak_mib (when GNU time is there to measure it), the exit status and the report's
# counts, read from the end of the log.
case_quorlin() {
  local log=$BENCH_WORK/cli-content-200k.log report
  cli_run_timed "$log" "$BENCH_WORK/cli-content-200k.rss" \
    "$BENCH_BUILD/src/main_window/quorlin" --compare --content "$BENCH_LEFT" "$BENCH_RIGHT"
  report=$(tail -n 8 "$log")
  count() { sed -n "s/^# of $1: //p" <<<"$report"; }
  printf 'wall_s=%s peak_mib=%s status=%s examined=%s same=%s different=%s only_left=%s only_right=%s lines=%s\n' \
    "$cli_wall" "$cli_peak" "$cli_status" "$(count "pairs examined totally")" \
    "$(count "identical pairs")" "$(count "different pairs")" "$(count "files only left has")" \
    "$(count "files only right has")" "$(wc -l <"$log")"
}

# The process exits with 1 when the trees differ, as they do.
case_check() {
  local s=$BENCH_SUMMARY problems
  problems=$(run_count_problems "$2" "$(bench_value identical "$s")" \
    $(($(bench_value same_size_differ "$s") + $(bench_value size_differ "$s"))) status=1)
  [ -z "$problems" ] || echo "the command line gave $problems"
}
