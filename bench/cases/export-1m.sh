# export-1m: the log export of a table of 1,000,000 entries, composed and written to a file, against
# cp of a file of the same size on the same disk. The same program also times 250,000 and 500,000
# entries: the time must grow linearly, so 1,000,000 may take at most 5 times the time of 250,000.
#
# Once, before the rounds, a size-only run over the pair of 1,000,000 files a side is exported with
# its log and all five tables: the export may add at most a tenth to the run's peak memory. Both
# peaks are printed on the line (run_peak_mib, export_peak_mib).

case_peer_name=cp
case_limit=5

# The run and its export, through the real main window; sets BENCH_LINE_FIELDS and EXPORT_PEAKS_OUT.
export_peaks() {
  local work out
  work=$(export_work)
  out=$work/run-export.out
  bench_tree_pair 1000000
  bench_warm_meta "$BENCH_LEFT" "$BENCH_RIGHT"
  "$BENCH_BIN/quorlin_bench_run" --ignore-content --export "$work/run-export.txt" \
    "$BENCH_LEFT" "$BENCH_RIGHT" >"$out" 2>/dev/null || bench_die "export-1m: the run and its export failed"
  rm -f "$work/run-export.txt"
  EXPORT_PEAKS_OUT=$out
  BENCH_LINE_FIELDS="run_peak_mib=$(bench_value run_peak_mib "$out") export_peak_mib=$(bench_value export_peak_mib "$out")"
  bench_log "export-1m: the run peaked at $(bench_value run_peak_mib "$out") MiB, its export of" \
    "$(bench_value export_bytes "$out") bytes in $(bench_value export_s "$out") s at $(bench_value export_peak_mib "$out") MiB"
}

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
  export_peaks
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
  awk -v r="$(bench_value run_peak_mib "$EXPORT_PEAKS_OUT")" \
    -v e="$(bench_value export_peak_mib "$EXPORT_PEAKS_OUT")" 'BEGIN {
    if (!(r > 0) || !(e > 0) || e > 1.1 * r)
      printf "the export peaked at %s MiB, over 1.1 x the run'"'"'s %s MiB\n", e, r }'
}
