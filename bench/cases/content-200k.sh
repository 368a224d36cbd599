# shellcheck shell=bash disable=SC2034
# content-200k: a content run through the real main window over the 200,000 pair, against diff
# comparing the same trees; both read every pair of the same size.

source "$BENCH_HERE/run_common.sh"

case_peer_name="diff"
case_limit=0.25

# On two cores or fewer (bench/run --cores 2) the helpers have little room: a looser limit.
case_limit_on_cores() {
  if (($1 <= 2)); then
    echo 0.6
  fi
}

case_prepare() {
  bench_tree_pair 200000
}

case_warm() {
  bench_warm_data "$BENCH_LEFT" "$BENCH_RIGHT"
}

# diff exits 1 when the trees differ, as they do.
case_peer() {
  { diff -rq "$BENCH_LEFT" "$BENCH_RIGHT" || [ $? -eq 1 ]; } | wc -l
}

case_quorlin() {
  run_quorlin
}

case_check() {
  local s=$BENCH_SUMMARY
  run_check_counts "$2" "$(bench_value identical "$s")" \
    $(($(bench_value same_size_differ "$s") + $(bench_value size_differ "$s")))
}
