# shellcheck shell=bash disable=SC2034
# size-1m: size-200k over the pair of 1,000,000 files a side, against rsync comparing the same trees
# by size. The run's peak memory must stay under 320 MiB.

source "$BENCH_HERE/cases/size-200k.sh"

case_limit=0.2
unset -f case_limit_on_cores

case_prepare() {
  bench_million_pair
}

case_verdict() {
  awk -v p="$BENCH_PEAK_MIB" 'BEGIN { if (!(p < 320)) printf "the run peaked at %s MiB, not under 320 MiB\n", p }'
}
