# viewer-1m: the table viewer opened offscreen on a table of 1,000,000 entries, painted at its top
# and bottom and closed, against only splitting the same entries into their fields in the same
# process. The viewer's own peak memory may not exceed three times the table's size in memory.

case_peer_name=split
case_limit=3

case_quorlin() {
  "$BENCH_BIN/quorlin_bench_tables" viewer 1000000
}

case_check() {
  local shown
  shown=$(bench_value rows_shown "$2")
  if [ "$shown" != 1000000 ]; then
    echo "the viewer showed ${shown:-no} rows of 1000000"
  fi
}

case_verdict() {
  local table viewer
  table=$(bench_value table_mib "$BENCH_QUORLIN_OUT")
  viewer=$(bench_value viewer_peak_mib "$BENCH_QUORLIN_OUT")
  awk -v t="$table" -v v="$viewer" 'BEGIN {
    if (!(t > 0) || v > 3 * t) printf "the viewer took %s MiB at its peak, over 3 x the table'"'"'s %s MiB\n", v, t }'
}
