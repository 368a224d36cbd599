# shellcheck shell=bash
# What the comparison run's cases share: the run through the real main window, and the check of its
# counters against the generator's summary. Sourced by the case files, not a case of its own.

# run_quorlin [--ignore-content]: the run over BENCH_LEFT and BENCH_RIGHT.
run_quorlin() {
  "$BENCH_BIN/quorlin_bench_run" "$@" "$BENCH_LEFT" "$BENCH_RIGHT" 2>/dev/null
}

# run_check_counts OUT SAME DIFFERENT: prints what is wrong with the run's counters in OUT, given
# the pairs it must have found the same and different.
run_check_counts() {
  local out=$1 same=$2 different=$3 key want got problems=""
  local -A expected=(
    [examined]=$(bench_value left_files "$BENCH_SUMMARY")
    [same]=$same
    [different]=$different
    [only_left]=$(bench_value only_left "$BENCH_SUMMARY")
    [only_right]=$(bench_value only_right "$BENCH_SUMMARY")
    [boxes]=1
  )
  for key in examined same different only_left only_right boxes; do
    want=${expected[$key]}
    got=$(bench_value "$key" "$out")
    if [ "$got" != "$want" ]; then
      problems+="$key=$got (expected $want) "
    fi
  done
  [ -z "$problems" ] || echo "the run counted $problems"
}
