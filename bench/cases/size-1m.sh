# shellcheck shell=bash disable=SC2034
# size-1m: a size-only run (Ignore Content ticked) through the real main window over the pair of
# 1,000,000 files a side, against rsync comparing the same trees by size. The run's peak memory
# must stay under 640 MiB.

source "$BENCH_HERE/run_common.sh"

case_peer_name="rsync"
case_limit=0.2

case_prepare() {
  bench_tree_pair 1000000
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

case_verdict() {
  awk -v p="$BENCH_PEAK_MIB" 'BEGIN { if (!(p < 640)) printf "the run peaked at %s MiB, not under 640 MiB\n", p }'
}
