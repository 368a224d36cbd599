# shellcheck shell=bash disable=SC2034
# size-200k-cold: size-200k with the page cache dropped before each timed command, Quorlin and
# rsync alike, so that both read every folder and inode from the device.

source "$BENCH_HERE/cases/size-200k.sh"

bench_cold_case 0.3
