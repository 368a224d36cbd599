# shellcheck shell=bash disable=SC2034
# content-200k-cold: content-200k with the page cache dropped before each timed command, Quorlin
# and diff alike, so that both read every folder, inode and byte from the device.

source "$BENCH_HERE/cases/content-200k.sh"

bench_cold_case 0.3
