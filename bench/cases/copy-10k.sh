# shellcheck shell=bash disable=SC2034
# copy-10k: Copy to Right of 10,000 files (every 20th file of the 200,000 pair's left side, so of
# its mix of sizes and folders) to an empty other side through the action itself
# (quorlin_bench_copy: the copies, each flushed and compared with its source byte for byte, put in
# place, the log lines and the rows compared again), against cp -a of the same files.

source "$BENCH_HERE/run_common.sh"

case_peer_name="cp"
case_limit=1.0

case_prepare() {
  bench_tree_pair 200000
  COPY_SOURCE=$BENCH_DATA/copy-10k-s$BENCH_SEED-$(basename "$(dirname "$BENCH_LEFT")")
  if [ ! -d "$COPY_SOURCE" ]; then
    local list=$BENCH_WORK/copy-10k.list
    (cd "$BENCH_LEFT" && find . -type f | LC_ALL=C sort | awk 'NR % 20 == 1' | head -n 10000) >"$list"
    rm -rf "$COPY_SOURCE.part"
    mkdir -p "$COPY_SOURCE.part" &&
      (cd "$BENCH_LEFT" && tar -cf - -T "$list") | tar -xf - -C "$COPY_SOURCE.part" &&
      mv "$COPY_SOURCE.part" "$COPY_SOURCE" || bench_die "copy-10k: making $COPY_SOURCE failed"
  fi
  COPY_PEER=$BENCH_WORK/copy-10k-peer
  COPY_TARGET=$BENCH_WORK/copy-10k-target
}

# Each round starts from an empty other side, with the source in memory.
case_warm() {
  rm -rf "$COPY_PEER" "$COPY_TARGET" "$COPY_TARGET.trash"
  bench_warm_data "$COPY_SOURCE"
}

case_peer() {
  cp -a "$COPY_SOURCE" "$COPY_PEER"
}

case_quorlin() {
  "$BENCH_BIN/quorlin_bench_copy" "$COPY_SOURCE" "$COPY_TARGET"
}

# Every file copied, its row identical afterwards, and the two copies alike.
case_check() {
  local out=$2
  if [ "$(bench_value copied "$out")" != 10000 ] ||
    [ "$(bench_value identical_after "$out")" != 10000 ]; then
    echo "copied=$(bench_value copied "$out") identical_after=$(bench_value identical_after "$out") (expected 10000)"
  elif ! diff -rq "$COPY_SOURCE" "$COPY_TARGET" >/dev/null; then
    echo "the copies differ from their sources"
  fi
}
