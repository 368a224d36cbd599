# shellcheck shell=bash disable=SC2034
# size-200k: a size-only run (Ignore Content ticked) through the real main window over the 200,000
# pair, against rsync comparing the same trees by size; with --delete rsync also reports the paths
# only the right tree has, as the run does.

source "$BENCH_HERE/run_common.sh"

case_peer_name="rsync"
case_limit=0.2

# On two cores or fewer (bench/run --cores 2) the helpers have little room: a looser limit.
case_limit_on_cores() {
  if (($1 <= 2)); then
    echo 0.4
  fi
}

case_prepare() {
  bench_tree_pair 200000
}

case_warm() {
  bench_warm_meta "$BENCH_LEFT" "$BENCH_RIGHT"
}

case_peer() {
  rsync -rn -v --size-only --delete "$BENCH_LEFT/" "$BENCH_RIGHT/" | wc -l
}

case_quorlin() {
  run_quorlin --ignore-content
}

case_check() {
  local s=$BENCH_SUMMARY
  run_check_counts "$2" $(($(bench_value identical "$s") + $(bench_value same_size_differ "$s"))) \
    "$(bench_value size_differ "$s")"
}
