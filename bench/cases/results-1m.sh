# shellcheck shell=bash disable=SC2034
# results-1m: the size-only run over the pair of 1,000,000 files a side through the real main
# window (offscreen), then View, Results: the window's opening, until it is painted with the first
# differences shown, against the run itself. The opening may take at most 1 s and no longer than
# the run; the run's peak memory may grow by at most a quarter with the window open; and a search
# that matches about 1% of the rows ("*-1*.t*", every row shown) may take at most 0.2 s.

source "$BENCH_HERE/run_common.sh"

case_main() {
  local name=$1 rounds=${BENCH_ROUNDS} work=$BENCH_WORK/$1 r out
  local opens=() runs=() searches=() growths=() peaks=() failure=""
  mkdir -p "$work"
  bench_million_pair
  for ((r = 1; r <= rounds; r++)); do
    out=$work/run.$r
    bench_warm_meta "$BENCH_LEFT" "$BENCH_RIGHT"
    bench_pinned run_quorlin --ignore-content --results >"$out" || {
      failure="the run with the results window failed in round $r"
      break
    }
    local open run search before after
    open=$(bench_value open_s "$out")
    run=$(bench_value wall_s "$out")
    search=$(bench_value search_s "$out")
    before=$(bench_value results_run_peak_mib "$out")
    after=$(bench_value results_peak_mib "$out")
    opens+=("$open")
    runs+=("$run")
    searches+=("$search")
    growths+=("$(awk -v b="$before" -v a="$after" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 99) }')")
    peaks+=("$after")
    bench_log "$name round $r/$rounds: run ${run}s, opening ${open}s, search ${search}s" \
      "($(bench_value search_files "$out") of $(bench_value files "$out") files), memory ${before} -> ${after} MiB"
  done
  local open=0 run=0 search=0 growth=0 peak=0
  if ((${#opens[@]} > 0)); then
    open=$(bench_median "${opens[@]}")
    run=$(bench_median "${runs[@]}")
    search=$(bench_median "${searches[@]}")
    growth=$(bench_max "${growths[@]}")
    peak=$(bench_max "${peaks[@]}")
    if [ -z "$failure" ]; then
      failure=$(awk -v o="$open" -v s="$search" -v g="$growth" 'BEGIN {
        if (o > 1) printf "the opening took %s s, over 1 s; ", o
        if (s > 0.2) printf "the search took %s s, over 0.2 s; ", s
        if (g > 1.25) printf "the peak memory grew by a factor of %s, over 1.25", g }')
    fi
  fi
  BENCH_LINE_FIELDS="search_s=$search memory_growth=$growth"
  bench_emit "$name" "$open" run "$run" 1 "$peak" "$failure"
}
