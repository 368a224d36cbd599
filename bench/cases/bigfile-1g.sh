# shellcheck shell=bash disable=SC2034
# bigfile-1g: a content run through the real main window over two folders that each hold the same
# 1 GiB file, against cmp on the pair. The run reads in blocks, so its peak memory stays far below
# the file's size: the case fails above 100 MiB.

source "$BENCH_HERE/run_common.sh"

case_peer_name="cmp"
case_limit=0.15

case_prepare() {
  bench_big_pair 1024
}

case_warm() {
  bench_warm_data "$BENCH_LEFT" "$BENCH_RIGHT"
}

case_peer() {
  cmp "$BENCH_LEFT_FILE" "$BENCH_RIGHT_FILE"
}

case_quorlin() {
  run_quorlin
}

case_check() {
  local problem
  problem=$(bench_value same "$2")
  if [ "$problem" != 1 ] || [ "$(bench_value boxes "$2")" != 1 ]; then
    echo "the run found $problem identical pairs of 1"
  fi
}

case_verdict() {
  awk -v p="$BENCH_PEAK_MIB" 'BEGIN { if (p > 100) printf "peak memory %s MiB is over 100 MiB\n", p }'
}
