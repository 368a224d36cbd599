# shellcheck shell=bash
# What the comparison run's cases share: the run through the real main window, and the check of a
# run's counters against the generator's summary. Sourced by the case files, not a case of its own.

# run_quorlin [--ignore-content]: the run over BENCH_LEFT and BENCH_RIGHT.
run_quorlin() {
  "$BENCH_BIN/quorlin_bench_run" "$@" "$BENCH_LEFT" "$BENCH_RIGHT" 2>/dev/null
}

# run_count_problems OUT SAME DIFFERENT [KEY=VALUE...]: what is wrong with the counters in OUT, as
# "key=got (expected want) ...", given the pairs the run must have found the same and different and
# any further fields it must print; nothing when all agree.
run_count_problems() {
  local out=$1 field key want got problems=""
  local fields=(
    "examined=$(bench_value left_files "$BENCH_SUMMARY")"
    "same=$2"
    "different=$3"
    "only_left=$(bench_value only_left "$BENCH_SUMMARY")"
    "only_right=$(bench_value only_right "$BENCH_SUMMARY")"
    "${@:4}"
  )
  for field in "${fields[@]}"; do
    key=${field%%=*}
    want=${field#*=}
    got=$(bench_value "$key" "$out")
    if [ "$got" != "$want" ]; then
      problems+="$key=$got (expected $want) "
    fi
  done
  printf '%s' "$problems"
}

# run_check_counts OUT SAME DIFFERENT: prints what is wrong with the window run's counters in OUT,
# which also counts the message boxes it answered (the report box alone).
run_check_counts() {
  local problems
  problems=$(run_count_problems "$1" "$2" "$3" boxes=1)
  [ -z "$problems" ] || echo "the run counted $problems"
}
