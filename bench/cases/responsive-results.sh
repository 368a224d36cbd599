# shellcheck shell=bash disable=SC2034
# responsive-results: the responsive case with the results window open through both runs, which
# refreshes it from the main thread while the runs go on.

source "$BENCH_HERE/cases/responsive.sh"

run_quorlin() {
  "$BENCH_BIN/quorlin_bench_run" --results-open "$@" "$BENCH_LEFT" "$BENCH_RIGHT" 2>/dev/null
}
