# shellcheck shell=bash disable=SC2034
# share-5k: quorlin --compare --content over a pair of 5,000 files a side (the generator's mix)
# behind a file system that waits 1 ms on every call and gives no entry types in its listings, as a
# network share does (quorlin_bench_share, FUSE), against diff comparing the same trees on the same
# mount. Calls, not cores, set the speed here: what counts is how many are in flight at once.
# Skipped without /dev/fuse, without root, or where the program could not be built (libfuse3-dev).
# The mount always comes down when the case ends, however it ends.

source "$BENCH_HERE/cases/cli-content-200k.sh"

case_limit=0.1
case_rounds=${QUORLIN_BENCH_SHARE_ROUNDS:-3}

# How long the mount's kernel keeps what a lookup or a status call told, in seconds.
share_cache_s=1

case_skip() {
  if [ ! -x "$BENCH_BIN/quorlin_bench_share" ]; then
    echo "quorlin_bench_share was not built (it needs libfuse3-dev)"
  elif [ ! -c /dev/fuse ]; then
    echo "there is no /dev/fuse here"
  elif [ "$(id -u)" != 0 ]; then
    echo "mounting the share needs root"
  fi
}

share_unmount() {
  if [ -n "${SHARE_MOUNT:-}" ] && mountpoint -q "$SHARE_MOUNT"; then
    umount "$SHARE_MOUNT" 2>/dev/null || umount -l "$SHARE_MOUNT" 2>/dev/null
  fi
  if [ -n "${SHARE_PID:-}" ]; then
    kill "$SHARE_PID" 2>/dev/null
    wait "$SHARE_PID" 2>/dev/null
    SHARE_PID=""
  fi
}

case_prepare() {
  bench_tree_pair 5000
  SHARE_SOURCE=$(dirname "$BENCH_LEFT")
  SHARE_REAL_LEFT=$BENCH_LEFT
  SHARE_REAL_RIGHT=$BENCH_RIGHT
  SHARE_MOUNT=$BENCH_WORK/share-5k-mount
  mkdir -p "$SHARE_MOUNT"
  trap share_unmount EXIT
  trap 'share_unmount; exit 130' INT TERM
  "$BENCH_BIN/quorlin_bench_share" --no-types --cache-s "$share_cache_s" \
    "$SHARE_SOURCE" "$SHARE_MOUNT" 2>"$BENCH_WORK/share-5k-mount.log" &
  SHARE_PID=$!
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    mountpoint -q "$SHARE_MOUNT" && break
    kill -0 "$SHARE_PID" 2>/dev/null || break
    sleep 0.1
  done
  if ! mountpoint -q "$SHARE_MOUNT"; then
    cat "$BENCH_WORK/share-5k-mount.log" >&2
    share_unmount
    bench_die "share-5k: mounting $SHARE_SOURCE at $SHARE_MOUNT failed"
  fi
  BENCH_LEFT=$SHARE_MOUNT/left
  BENCH_RIGHT=$SHARE_MOUNT/right
}

# The folder behind the mount is in memory, so that the wait of every call is the only wait; then
# what the mount's kernel kept from the last command lapses, so that neither side starts with it.
case_warm() {
  bench_warm_data "$SHARE_REAL_LEFT" "$SHARE_REAL_RIGHT"
  sleep "$(awk -v s="$share_cache_s" 'BEGIN { print s + 0.2 }')"
}
