# shellcheck shell=bash disable=SC2034
# filtered-200k: quorlin --compare --content --exclude node_modules/ over the 200,000 pair whose
# trees each hold a node_modules folder of 100,000 small files as well, the whole process timed
# from its start to its exit (the log going to a file), against diff -rq -x node_modules on the
# same trees. Both leave node_modules out without reading it and compare every other pair of the
# same size. The checks are cli-content-200k's: the counts of the pair without node_modules.

source "$BENCH_HERE/cases/cli-content-200k.sh"

case_limit=0.15

case_prepare() {
  bench_node_modules_pair 200000 100000
}

# What both read: everything but the node_modules folders, which neither lists.
case_warm() {
  local root entry paths=()
  for root in "$BENCH_LEFT" "$BENCH_RIGHT"; do
    for entry in "$root"/*; do
      [ "${entry##*/}" = node_modules ] || paths+=("$entry")
    done
  done
  bench_warm_data "${paths[@]}"
}

case_peer() {
  { diff -rq -x node_modules "$BENCH_LEFT" "$BENCH_RIGHT" || [ $? -eq 1 ]; } | wc -l
}

# Prints what cli-content-200k's Quorlin side prints, and left_out, the line of the filters.
case_quorlin() {
  local log=$BENCH_WORK/filtered-200k.log report
  cli_run_timed "$log" "$BENCH_WORK/filtered-200k.rss" "$BENCH_BUILD/src/main_window/quorlin" \
    --compare --content --exclude node_modules/ "$BENCH_LEFT" "$BENCH_RIGHT"
  report=$(tail -n 8 "$log")
  count() { sed -n "s/^# of $1: //p" <<<"$report"; }
  printf 'wall_s=%s peak_mib=%s status=%s examined=%s same=%s different=%s only_left=%s only_right=%s left_out=%s\n' \
    "$cli_wall" "$cli_peak" "$cli_status" "$(count "pairs examined totally")" \
    "$(count "identical pairs")" "$(count "different pairs")" "$(count "files only left has")" \
    "$(count "files only right has")" \
    "$(sed -n '2s/^Left out by the filters: \([0-9]*\) files* and \([0-9]*\) folders* on the left, \([0-9]*\) files* and \([0-9]*\) folders* on the right\.$/\1+\2+\3+\4/p' "$log")"
}

# The counts of the pair, and exactly one folder left out of each tree.
case_check() {
  local s=$BENCH_SUMMARY problems
  problems=$(run_count_problems "$2" "$(bench_value identical "$s")" \
    $(($(bench_value same_size_differ "$s") + $(bench_value size_differ "$s"))) status=1 \
    left_out=0+1+0+1)
  [ -z "$problems" ] || echo "the command line gave $problems"
}
