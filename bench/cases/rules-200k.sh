# shellcheck shell=bash disable=SC2034
# rules-200k: the scans of both trees of the 200,000 pair as a run makes them, with 500 rules of
# the mix real .gitignore files hold (names, extensions, anchored paths, a few wildcards and
# negations), none of which matches a path of the pair, against the same scans without rules,
# timed in the same process just before (quorlin_bench_scan --rules-mix).

case_peer_name="no_rules"
case_limit=1.3

case_prepare() {
  bench_tree_pair 200000
}

case_warm() {
  bench_warm_meta "$BENCH_LEFT" "$BENCH_RIGHT"
}

case_quorlin() {
  "$BENCH_BIN/quorlin_bench_scan" --rules-mix "$BENCH_LEFT" "$BENCH_RIGHT"
}

# Both scans see every file of both trees: the rules leave nothing out.
case_check() {
  local out=$2 s=$BENCH_SUMMARY key want got problems=""
  for key in left_files right_files plain_left_files plain_right_files left_out_files \
    left_out_folders; do
    case $key in
      *left_files) want=$(bench_value left_files "$s") ;;
      *right_files) want=$(bench_value right_files "$s") ;;
      *) want=0 ;;
    esac
    got=$(bench_value "$key" "$out")
    [ "$got" = "$want" ] || problems+="$key=$got (expected $want) "
  done
  [ -z "$problems" ] || echo "the scans gave $problems"
}
