# shellcheck shell=bash disable=SC2034
# cli-content-200k: quorlin --compare --content over the 200,000 pair, the whole process timed from
# its start to its exit (the log going to a file), against diff comparing the same trees; both
# read every pair of the same size. The data, its warming and the peer are content-200k's.

source "$BENCH_HERE/cases/content-200k.sh"

case_limit=0.5
unset -f case_limit_on_cores

# Prints wall_s, peak_mib (when GNU time is there to measure it), the exit status and the report's
# counts, read from the end of the log.
case_quorlin() {
  local program=$BENCH_BUILD/src/main_window/quorlin
  local log=$BENCH_WORK/cli-content-200k.log rss=$BENCH_WORK/cli-content-200k.rss
  local status=0 t0 wall peak=0 report
  t0=$EPOCHREALTIME
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%M' -o "$rss" \
      "$program" --compare --content "$BENCH_LEFT" "$BENCH_RIGHT" >"$log" 2>/dev/null || status=$?
  else
    "$program" --compare --content "$BENCH_LEFT" "$BENCH_RIGHT" >"$log" 2>/dev/null || status=$?
  fi
  wall=$(bench_elapsed "$t0")
  if [ -s "$rss" ]; then
    # GNU time puts a line about a non-zero exit status before the figure.
    peak=$(tail -n 1 "$rss" | awk '{ printf "%.1f", $1 / 1024 }')
  fi
  report=$(tail -n 8 "$log")
  count() { sed -n "s/^# of $1: //p" <<<"$report"; }
  printf 'wall_s=%s peak_mib=%s status=%s examined=%s same=%s different=%s only_left=%s only_right=%s lines=%s\n' \
    "$wall" "$peak" "$status" "$(count "pairs examined totally")" "$(count "identical pairs")" \
    "$(count "different pairs")" "$(count "files only left has")" \
    "$(count "files only right has")" "$(wc -l <"$log")"
}

# The process exits with 1 when the trees differ, as they do.
case_check() {
  local s=$BENCH_SUMMARY problems
  problems=$(run_count_problems "$2" "$(bench_value identical "$s")" \
    $(($(bench_value same_size_differ "$s") + $(bench_value size_differ "$s"))) status=1)
  [ -z "$problems" ] || echo "the command line gave $problems"
}
