# shellcheck shell=bash disable=SC2034
# scan-200k: the scans of both trees of the 200,000-file pair, as a run scans them, against
# find listing the same trees with its output counted.

case_peer_name="find"
case_limit=0.5

case_prepare() {
  bench_tree_pair 200000
}

case_warm() {
  bench_warm_meta "$BENCH_LEFT" "$BENCH_RIGHT"
}

case_peer() {
  find "$BENCH_LEFT" "$BENCH_RIGHT" -type f | wc -l
}

case_quorlin() {
  "$BENCH_BIN/quorlin_bench_scan" "$BENCH_LEFT" "$BENCH_RIGHT"
}

# Both must see every regular file of both trees: the trees hold no hidden files and no links.
case_check() {
  local found scanned expected
  found=$(tr -d ' ' <"$1")
  scanned=$(($(bench_value left_files "$2") + $(bench_value right_files "$2")))
  expected=$(($(bench_value left_files "$BENCH_SUMMARY") + $(bench_value right_files "$BENCH_SUMMARY")))
  if [ "$found" != "$expected" ] || [ "$scanned" != "$expected" ]; then
    echo "find counted $found files, the scan $scanned, the generator made $expected"
  fi
}
