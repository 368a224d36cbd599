# export-1m: the log export of a table of 1,000,000 entries, composed and written to a file, against
# cp of a file of the same size on the same disk. The same program also times 250,000 and 500,000
# entries: the time must grow linearly, so 1,000,000 may take at most 5 times the time of 250,000.

case_peer_name=cp
case_limit=5

export_work() {
  echo "$BENCH_WORK/export-1m"
}

case_prepare() {
  local work
  work=$(export_work)
  mkdir -p "$work"
  # The peer copies a file of exactly the export's size: an export made once beforehand.
  "$BENCH_BIN/quorlin_bench_tables" export 1000000 "$work/source.txt" >/dev/null ||
    bench_die "export-1m: making the file for cp failed"
}

case_warm() {
  local work
  work=$(export_work)
  rm -f "$work/copy.txt" "$work/export.txt"
  cat "$work/source.txt" >/dev/null
}

case_peer() {
  local work
  work=$(export_work)
  cp "$work/source.txt" "$work/copy.txt"
}

case_quorlin() {
  local work
  work=$(export_work)
  "$BENCH_BIN/quorlin_bench_tables" export 250000 500000 1000000 "$work/export.txt"
}

case_check() {
  local source_bytes
  source_bytes=$(stat -c %s "$(export_work)/source.txt")
  if [ "$(bench_value bytes "$2")" != "$source_bytes" ]; then
    echo "the export wrote $(bench_value bytes "$2") bytes, cp copied $source_bytes"
  fi
}

case_verdict() {
  local t250 t500 t1m
  t250=$(bench_value t250000_s "$BENCH_QUORLIN_OUT")
  t500=$(bench_value t500000_s "$BENCH_QUORLIN_OUT")
  t1m=$(bench_value t1000000_s "$BENCH_QUORLIN_OUT")
  bench_log "export-1m: 250000 entries ${t250}s, 500000 ${t500}s, 1000000 ${t1m}s"
  awk -v a="$t250" -v c="$t1m" 'BEGIN {
    if (!(a > 0) || c > 5 * a) printf "1000000 entries took %s s, over 5 x the %s s of 250000\n", c, a }'
}
