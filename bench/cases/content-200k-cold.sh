# shellcheck shell=bash disable=SC2034
# content-200k-cold: content-200k with the page cache dropped before each timed command, Quorlin
# and diff alike, so that both read every folder, inode and byte from the device.

source "$BENCH_HERE/cases/content-200k.sh"

case_limit=0.3
unset -f case_limit_on_cores

case_skip() {
  bench_cold_unavailable
}

case_warm() {
  bench_drop_cache
}
