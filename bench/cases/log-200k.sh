# shellcheck shell=bash disable=SC2034
# log-200k: the log box is our own because it takes a run's lines for a fraction of what
# QPlainTextEdit (undo off, appends batched) takes for the same lines.
# The lines of a content run over the 200,000 pair, in the run's own batches, appended into the
# log box and into QPlainTextEdit in the same process, each painted after every batch as a run's
# pump paints it; the log must also answer a screen reader's questions at a caret move on the full
# log within 50 microseconds.

case_peer_name="plaintextedit"
case_limit=0.3

case_prepare() {
  bench_tree_pair 200000
}

case_warm() {
  bench_warm_data "$BENCH_LEFT" "$BENCH_RIGHT"
}

case_quorlin() {
  "$BENCH_BIN/quorlin_bench_log" "$BENCH_LEFT" "$BENCH_RIGHT" 2>/dev/null
}

case_check() {
  local lines box peer
  lines=$(bench_value lines "$2")
  box=$(bench_value box_lines "$2")
  peer=$(bench_value peer_lines "$2")
  if ! [ "${lines:-0}" -gt 200000 ] 2>/dev/null; then
    echo "the run logged ${lines:-no} lines"
  elif [ "$box" != "$peer" ]; then
    echo "the log box holds $box lines and QPlainTextEdit $peer"
  fi
}

case_verdict() {
  local us
  us=$(bench_value offset_us "$BENCH_QUORLIN_OUT")
  awk -v u="$us" 'BEGIN {
    if (!(u >= 0) || u > 50) printf "a caret move costs a screen reader %s microseconds\n", u }'
}
