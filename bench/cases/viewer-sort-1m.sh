# viewer-sort-1m: the table viewer opened offscreen on a table of 1,000,000 entries, sorted by a
# click on its Path heading, from the click until the sorted rows are painted, against LC_ALL=C sort
# of the same paths as a file (the whole process). Both sort in the C locale's collation. The
# click's handler is the whole freeze of the window, so this time is also the longest the window
# does not answer.

case_peer_name=sort
case_limit=3

sort_work() {
  echo "$BENCH_WORK/viewer-sort-1m"
}

case_prepare() {
  local work
  work=$(sort_work)
  mkdir -p "$work"
  "$BENCH_BIN/quorlin_bench_tables" paths 1000000 "$work/paths.txt" ||
    bench_die "viewer-sort-1m: writing the paths failed"
}

case_warm() {
  cat "$(sort_work)/paths.txt" >/dev/null
}

case_peer() {
  LC_ALL=C sort "$(sort_work)/paths.txt" | sed -n '1p;$p'
}

case_quorlin() {
  LC_ALL=C "$BENCH_BIN/quorlin_bench_tables" sort 1000000
}

case_check() {
  local first last
  first=$(sed -n 1p "$1")
  last=$(sed -n 2p "$1")
  if [ "$(bench_value first "$2")" != "$first" ] || [ "$(bench_value last "$2")" != "$last" ]; then
    echo "the viewer's first and last paths differ from sort's ($first, $last)"
  fi
}
