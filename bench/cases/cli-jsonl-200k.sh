# shellcheck shell=bash disable=SC2034
# cli-jsonl-200k: cli-content-200k with the results as JSON Lines on standard output in place of
# the log (quorlin --compare --content --format jsonl), the whole process timed from its start to
# its exit, against diff comparing the same trees.

source "$BENCH_HERE/cases/cli-content-200k.sh"

case_limit=0.15

# Prints wall_s, peak_mib (when GNU time is there to measure it), the exit status, the counts of
# the summary, the last line, and the number of entries.
case_quorlin() {
  local out=$BENCH_WORK/cli-jsonl-200k.jsonl summary
  cli_run_timed "$out" "$BENCH_WORK/cli-jsonl-200k.rss" "$BENCH_BUILD/src/main_window/quorlin" \
    --compare --content --format jsonl "$BENCH_LEFT" "$BENCH_RIGHT"
  summary=$(tail -n 1 "$out")
  count() { sed -n "s/.*\"$1\":\([0-9a-z]*\).*/\1/p" <<<"$summary"; }
  printf 'wall_s=%s peak_mib=%s status=%s examined=%s same=%s different=%s only_left=%s only_right=%s unreadable=%s stopped=%s entries=%s\n' \
    "$cli_wall" "$cli_peak" "$cli_status" "$(count examined)" "$(count identical)" \
    "$(count different)" "$(count only_left)" "$(count only_right)" "$(count unreadable)" \
    "$(count stopped)" "$(grep -c '^{"type":"entry",' "$out")"
}

# The process exits with 1 when the trees differ, as they do; every left path and every path only
# the right tree has is one entry.
case_check() {
  local s=$BENCH_SUMMARY problems
  problems=$(run_count_problems "$2" "$(bench_value identical "$s")" \
    $(($(bench_value same_size_differ "$s") + $(bench_value size_differ "$s"))) status=1 \
    unreadable=0 stopped=false \
    entries=$(($(bench_value left_files "$s") + $(bench_value only_right "$s"))))
  [ -z "$problems" ] || echo "the command line gave $problems"
}
