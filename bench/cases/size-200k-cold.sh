# shellcheck shell=bash disable=SC2034
# size-200k-cold: size-200k with the page cache dropped before each timed command, Quorlin and
# rsync alike, so that both read every folder and inode from the device.

source "$BENCH_HERE/cases/size-200k.sh"

case_limit=0.3
unset -f case_limit_on_cores

case_skip() {
  bench_cold_unavailable
}

case_warm() {
  bench_drop_cache
}
