# shellcheck shell=bash disable=SC2034
# scan-1m: the scans of both trees of the 1,000,000-file pair, as a run scans them, against
# find listing the same trees with its output counted.

source "$BENCH_HERE/cases/scan-200k.sh"

case_limit=0.5

case_prepare() {
  bench_million_pair
}
