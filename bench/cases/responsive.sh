# shellcheck shell=bash disable=SC2034
# responsive: the longest stretch during which the main window handled no events, in the main loop
# of the size-only run over the 200,000 pair and in the content comparison of the 1 GiB pair,
# against a budget of 50 ms. A round takes the longer of the two; the line shows the median round.

source "$BENCH_HERE/run_common.sh"

case_main() {
  local name=$1 rounds=${BENCH_ROUNDS} work=$BENCH_WORK/$1 r
  local stretches=() peaks=() failure=""
  mkdir -p "$work"
  bench_tree_pair 200000
  local tree_left=$BENCH_LEFT tree_right=$BENCH_RIGHT
  bench_big_pair 1024
  local big_left=$BENCH_LEFT big_right=$BENCH_RIGHT
  for ((r = 1; r <= rounds; r++)); do
    local size_out=$work/size.$r big_out=$work/big.$r
    bench_warm_meta "$tree_left" "$tree_right"
    BENCH_LEFT=$tree_left BENCH_RIGHT=$tree_right bench_pinned run_quorlin --ignore-content >"$size_out" ||
      failure="the size-only run failed in round $r"
    bench_warm_data "$big_left" "$big_right"
    BENCH_LEFT=$big_left BENCH_RIGHT=$big_right bench_pinned run_quorlin >"$big_out" ||
      failure="the content run failed in round $r"
    [ -z "$failure" ] || break
    local a b
    a=$(bench_value stretch_s "$size_out")
    b=$(bench_value stretch_s "$big_out")
    stretches+=("$(bench_max "$a" "$b")")
    peaks+=("$(bench_value peak_mib "$size_out")" "$(bench_value peak_mib "$big_out")")
    bench_log "$name round $r/$rounds: size-only run ${a}s, 1 GiB pair ${b}s"
  done
  local stretch=0 peak=0
  if ((${#stretches[@]} > 0)); then
    stretch=$(bench_median "${stretches[@]}")
    peak=$(bench_max "${peaks[@]}")
  fi
  bench_emit "$name" "$stretch" budget 0.050 1 "$peak" "$failure"
}
