# shellcheck shell=bash disable=SC2034
# Shared functions of bench/run and of the case files in bench/cases/. Sourced, never run.
#
# Everything a case needs is here: making and reusing the data (bench_tree_pair, bench_big_pair),
# warming it (bench_warm_meta, bench_warm_data), timing (bench_time), reading a bench program's
# key=value output (bench_value), medians (bench_median, bench_max) and printing the one result line
# (bench_emit). bench_standard_case runs the usual peer-then-Quorlin rounds. See bench/README.md.

# Progress and explanations go to stderr; stdout carries only the CASE lines.
bench_log() {
  printf '%s\n' "bench: $*" >&2
}

bench_die() {
  bench_log "$*"
  exit 2
}

# ---- build ------------------------------------------------------------------------------------

# Configures the Release tree when it has no build file yet and brings the bench programs up to
# date. A configure that failed (say before Qt was installed) leaves a cache but no build file: the
# tree is then configured again from the start, its cache and CMake's own files dropped, so that
# nothing the failed run found (or did not find) is kept.
bench_build() {
  local log=$BENCH_BUILD/bench-build.log
  mkdir -p "$BENCH_BUILD"
  if [ ! -f "$BENCH_BUILD/build.ninja" ] && [ ! -f "$BENCH_BUILD/Makefile" ]; then
    rm -rf "$BENCH_BUILD/CMakeCache.txt" "$BENCH_BUILD/CMakeFiles"
    local generator=()
    if command -v ninja >/dev/null 2>&1; then
      generator=(-G Ninja)
    fi
    bench_log "configuring a Release tree in $BENCH_BUILD"
    if ! cmake -S "$BENCH_TOP" -B "$BENCH_BUILD" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DQUORLIN_BUILD_TESTS=OFF -DQUORLIN_BUILD_BENCH=ON >"$log" 2>&1; then
      cat "$log" >&2
      bench_die "configuring the Release tree failed"
    fi
  fi
  if ! cmake --build "$BENCH_BUILD" -j "$BENCH_JOBS" --target quorlin_bench >"$log" 2>&1; then
    cat "$log" >&2
    bench_die "building the bench programs failed"
  fi
}

# ---- data -------------------------------------------------------------------------------------

# A tag that changes whenever the generator's sources change, so that trees made by an older
# generator are made again instead of reused.
bench_generator_tag() {
  cat "$BENCH_HERE"/bench_trees.cpp "$BENCH_HERE"/tree_plan.cpp "$BENCH_HERE"/tree_plan.h \
    "$BENCH_HERE"/random_stream.h | sha1sum | cut -c1-10
}

# bench_make_data NAME COMMAND...: makes $QUORLIN_BENCH_DIR/NAME with the generator's COMMAND
# (given --out) unless a complete one is already there. A tree is complete once its summary.txt
# exists: the generator writes into a scratch folder that is renamed only at the end.
bench_make_data() {
  local name=$1
  shift
  local dir=$BENCH_DATA/$name
  if [ -f "$dir/summary.txt" ]; then
    return 0
  fi
  mkdir -p "$BENCH_DATA"
  rm -rf "$dir" "$dir.partial"
  bench_log "generating $dir"
  local t0=$EPOCHREALTIME
  "$BENCH_BIN/quorlin_bench_trees" "$@" --out "$dir.partial" || bench_die "generating $name failed"
  mv "$dir.partial" "$dir" || bench_die "cannot rename $dir.partial"
  bench_log "generated $name in $(bench_elapsed "$t0") s"
}

# Removes the data of older generator versions with the same stem, so the data folder does not
# fill up with stale trees.
bench_drop_stale() {
  local stem=$1 keep=$2 old
  for old in "$BENCH_DATA/$stem"-g*; do
    if [ -e "$old" ] && [ "$old" != "$BENCH_DATA/$keep" ]; then
      bench_log "removing stale data $old"
      rm -rf "$old"
    fi
  done
}

# bench_dataset STEM COMMAND...: the data STEM as the current generator makes it with COMMAND,
# made now unless it is already there. Sets BENCH_LEFT and BENCH_RIGHT (its two sides) and
# BENCH_SUMMARY (its key=value summary).
bench_dataset() {
  local stem=$1
  shift
  local name
  name=$stem-g$(bench_generator_tag)
  bench_drop_stale "$stem" "$name"
  bench_make_data "$name" "$@"
  BENCH_LEFT=$BENCH_DATA/$name/left
  BENCH_RIGHT=$BENCH_DATA/$name/right
  BENCH_SUMMARY=$BENCH_DATA/$name/summary.txt
}

# bench_tree_pair FILES [SEED]: the pair of trees with FILES files per side. Sets BENCH_LEFT and
# BENCH_RIGHT (the two roots) and BENCH_SUMMARY (the counts of each kind of path).
bench_tree_pair() {
  local files=$1 seed=${2:-$BENCH_SEED}
  bench_dataset "pair-f$files-s$seed" pair --seed "$seed" --files "$files"
}

# bench_million_pair [SEED]: the pair of 1,000,000 files a side that the million-file cases share
# (scan-1m, size-1m, export-1m). Sets what bench_tree_pair sets.
bench_million_pair() {
  bench_tree_pair 1000000 "$@"
}

# bench_big_pair MIB [SEED]: two folders, each holding one file big.bin of MIB MiB, the same bytes
# on both sides. Sets BENCH_LEFT and BENCH_RIGHT (the folders), BENCH_LEFT_FILE and
# BENCH_RIGHT_FILE (the two files) and BENCH_SUMMARY.
bench_big_pair() {
  local mib=$1 seed=${2:-$BENCH_SEED}
  bench_dataset "big-m$mib-s$seed" big --seed "$seed" --mib "$mib"
  BENCH_LEFT_FILE=$BENCH_LEFT/big.bin
  BENCH_RIGHT_FILE=$BENCH_RIGHT/big.bin
}

# bench_node_modules_pair FILES MODULE_FILES [SEED]: the pair of bench_tree_pair FILES, each tree
# also holding a node_modules folder of MODULE_FILES small files in several levels
# (quorlin_bench_node_modules). Its own data, named for the pair it is made from: the pair's files
# are hard links, so it costs only the node_modules folders, and a new pair makes it anew. Sets
# what bench_tree_pair sets; its summary is the pair's, with node_modules_files added.
bench_node_modules_pair() {
  local files=$1 modules=$2 seed=${3:-$BENCH_SEED}
  bench_tree_pair "$files" "$seed"
  local base=${BENCH_SUMMARY%/summary.txt}
  local stem=node-modules-f$files-m$modules-s$seed tag name dir
  tag=$({ basename "$base"; cat "$BENCH_HERE/bench_node_modules.cpp"; } | sha1sum | cut -c1-10)
  name=$stem-g$tag
  dir=$BENCH_DATA/$name
  bench_drop_stale "$stem" "$name"
  if [ ! -f "$dir/summary.txt" ]; then
    rm -rf "$dir" "$dir.partial"
    bench_log "making $dir"
    mkdir -p "$dir.partial" || bench_die "cannot create $dir.partial"
    local side s=0
    for side in left right; do
      cp -al "$base/$side" "$dir.partial/$side" || bench_die "cannot link $base/$side"
      "$BENCH_BIN/quorlin_bench_node_modules" --seed "$((seed * 2 + s))" --files "$modules" \
        --out "$dir.partial/$side/node_modules" >/dev/null || bench_die "making node_modules failed"
      s=1
    done
    { cat "$base/summary.txt"; echo "node_modules_files=$modules"; } >"$dir.partial/summary.txt"
    mv "$dir.partial" "$dir" || bench_die "cannot rename $dir.partial"
  fi
  BENCH_LEFT=$dir/left
  BENCH_RIGHT=$dir/right
  BENCH_SUMMARY=$dir/summary.txt
}

# Brings folders and inodes below the paths into memory (what a scan reads).
bench_warm_meta() {
  "$BENCH_BIN/quorlin_bench_trees" warm "$@" || bench_die "warming $* failed"
}

# Brings folders, inodes and every file's bytes below the paths into memory.
bench_warm_data() {
  "$BENCH_BIN/quorlin_bench_trees" warm --data "$@" || bench_die "warming $* failed"
}

# ---- numbers ----------------------------------------------------------------------------------

# Seconds since an $EPOCHREALTIME reading.
bench_elapsed() {
  awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f", b - a }'
}

# ---- cores and the page cache -------------------------------------------------------------------

# The cores that timed commands may use: all of them, or the first $BENCH_CORES (bench/run --cores).
bench_cpu_list() {
  if [ -n "${BENCH_CORES:-}" ]; then
    echo "0-$((BENCH_CORES - 1))"
  fi
}

# bench_pinned COMMAND...: runs COMMAND (a program or a shell function, pipelines included) in a
# subshell pinned to the cores of bench_cpu_list, so that Quorlin and its peer get the same cores.
# Everything the command starts inherits the pinning.
bench_pinned() {
  local cpus
  cpus=$(bench_cpu_list)
  (
    if [ -n "$cpus" ]; then
      taskset -cp "$cpus" "$BASHPID" >/dev/null || exit 125
    fi
    "$@"
  )
}

# Why the page cache cannot be dropped here, or nothing when it can: dropping it needs root.
bench_cold_unavailable() {
  if [ "$(id -u)" != 0 ]; then
    echo "dropping the page cache needs root"
  elif [ ! -w /proc/sys/vm/drop_caches ]; then
    echo "/proc/sys/vm/drop_caches cannot be written here"
  fi
}

# Writes out dirty data and drops the page cache, dentries and inodes, so that the next command
# reads everything from the device.
bench_drop_cache() {
  sync
  sysctl -q -w vm.drop_caches=3 || bench_die "dropping the page cache failed"
}

# bench_cold_case LIMIT: makes the loaded case its cold form, with LIMIT: the page cache is dropped
# before each timed command, Quorlin and the peer alike, and the case is skipped where it cannot be.
# shellcheck disable=SC2317 # bench/run calls the functions it defines
bench_cold_case() {
  case_limit=$1
  unset -f case_limit_on_cores
  case_skip() { bench_cold_unavailable; }
  case_warm() { bench_drop_cache; }
}

# bench_time OUT COMMAND...: runs COMMAND pinned (bench_pinned) with its stdout in the file OUT,
# sets BENCH_SECONDS to its wall time and returns its status.
bench_time() {
  local out=$1
  shift
  local t0=$EPOCHREALTIME status=0
  bench_pinned "$@" >"$out" || status=$?
  BENCH_SECONDS=$(bench_elapsed "$t0")
  return $status
}

# bench_value KEY FILE: the value of the first KEY=value field in FILE (fields are separated by
# blanks or lines), or nothing.
bench_value() {
  tr -s ' \t' '\n' <"$2" | awk -v key="$1" 'index($0, key "=") == 1 {
    print substr($0, length(key) + 2); exit }'
}

bench_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "nan"; exit }
    if (NR % 2) { print v[(NR + 1) / 2] } else { printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 } }'
}

bench_max() {
  printf '%s\n' "$@" | sort -g | tail -n 1
}

# ---- the result line --------------------------------------------------------------------------

# bench_emit NAME QUORLIN_S PEER PEER_S LIMIT PEAK_MIB [FAILURE]: prints the case's one line,
#   CASE NAME quorlin_s=.. PEER_s=.. ratio=QUORLIN_S/PEER_S limit=LIMIT peak_mib=.. PASS|FAIL
# with cores=N before the verdict when the run is pinned to N cores.
# It passes when the ratio is at most LIMIT and FAILURE is empty (a failed check, a memory bound
# exceeded...; FAILURE is explained on stderr). Returns 1 on FAIL. A case with a line of its own form
# (a budget instead of a peer, say) calls it with PEER=budget and PEER_S the budget. A case that
# sets BENCH_LINE_FIELDS ("key=value ...") has them printed after peak_mib.
bench_emit() {
  local name=$1 quorlin_s=$2 peer=$3 peer_s=$4 limit=$5 peak=$6 failure=${7:-}
  local verdict
  verdict=$(awk -v q="$quorlin_s" -v p="$peer_s" -v l="$limit" -v f="$failure" 'BEGIN {
    ok = (f == "" && p > 0 && q >= 0 && q / p <= l)
    print ok ? "PASS" : "FAIL" }')
  local ratio
  ratio=$(awk -v q="$quorlin_s" -v p="$peer_s" 'BEGIN {
    if (p > 0) printf "%.3f", q / p; else print "inf" }')
  local cores=""
  if [ -n "${BENCH_CORES:-}" ]; then
    cores="cores=$BENCH_CORES "
  fi
  printf 'CASE %s quorlin_s=%.3f %s_s=%.3f ratio=%s limit=%s peak_mib=%.1f %s%s%s\n' \
    "$name" "$quorlin_s" "$peer" "$peer_s" "$ratio" "$limit" "$peak" \
    "${BENCH_LINE_FIELDS:+$BENCH_LINE_FIELDS }" "$cores" "$verdict"
  if [ -n "$failure" ]; then
    bench_log "$name: $failure"
  fi
  [ "$verdict" = PASS ]
}

# ---- the usual case -----------------------------------------------------------------------------

bench_defined() {
  declare -F "$1" >/dev/null
}

# Runs the loaded case NAME the usual way: case_prepare once, then rounds of case_warm, the peer
# (case_peer, timed here), case_warm, Quorlin (case_quorlin, which prints wall_s= and peak_mib=),
# and case_check on both outputs; then medians, case_verdict, and the line. Without case_peer the
# peer's time is case_peer_s (a fixed budget) or else the peer_s= that case_quorlin prints (a peer
# measured in the same process). case_quorlin_key names another field to take as Quorlin's time.
# On fewer cores (bench/run --cores N), case_limit_on_cores N may print another limit.
bench_standard_case() {
  local name=$1
  local rounds=${case_rounds:-$BENCH_ROUNDS}
  local limit=${case_limit:?the case sets case_limit}
  if [ -n "${BENCH_CORES:-}" ] && bench_defined case_limit_on_cores; then
    limit=$(case_limit_on_cores "$BENCH_CORES")
    limit=${limit:-$case_limit}
  fi
  local peer=${case_peer_name:?the case sets case_peer_name}
  local key=${case_quorlin_key:-wall_s}
  local work=$BENCH_WORK/$name
  mkdir -p "$work"
  if bench_defined case_prepare; then
    case_prepare
  fi

  local failure="" peer_times=() quorlin_times=() peaks=() r
  for ((r = 1; r <= rounds; r++)); do
    local peer_out=$work/peer.$r quorlin_out=$work/quorlin.$r peer_s quorlin_s peak
    if bench_defined case_peer; then
      case_warm
      if ! bench_time "$peer_out" case_peer; then
        failure="the peer $peer failed in round $r"
        break
      fi
      peer_s=$BENCH_SECONDS
    fi
    case_warm
    if ! bench_time "$quorlin_out" case_quorlin; then
      failure="the Quorlin side failed in round $r"
      break
    fi
    quorlin_s=$(bench_value "$key" "$quorlin_out")
    if [ -z "$quorlin_s" ] && [ "$key" = wall_s ]; then
      quorlin_s=$BENCH_SECONDS
    fi
    if [ -z "$quorlin_s" ]; then
      failure="the Quorlin side printed no $key"
      break
    fi
    peak=$(bench_value peak_mib "$quorlin_out")
    peak=${peak:-0}
    if ! bench_defined case_peer; then
      peer_s=${case_peer_s:-$(bench_value peer_s "$quorlin_out")}
      if [ -z "$peer_s" ]; then
        failure="the Quorlin side printed no peer_s"
        break
      fi
    fi
    peer_times+=("$peer_s")
    quorlin_times+=("$quorlin_s")
    peaks+=("$peak")
    bench_log "$name round $r/$rounds: $peer ${peer_s}s, quorlin ${quorlin_s}s, peak ${peak} MiB"
    if bench_defined case_check; then
      local problem
      problem=$(case_check "$peer_out" "$quorlin_out")
      if [ -n "$problem" ]; then
        failure="check failed in round $r: $problem"
        break
      fi
    fi
  done

  local quorlin_median=0 peer_median=0 peak_max=0
  if ((${#quorlin_times[@]} > 0)); then
    quorlin_median=$(bench_median "${quorlin_times[@]}")
    peer_median=$(bench_median "${peer_times[@]}")
    peak_max=$(bench_max "${peaks[@]}")
  fi
  if [ -z "$failure" ] && bench_defined case_verdict; then
    BENCH_QUORLIN_S=$quorlin_median BENCH_PEER_S=$peer_median BENCH_PEAK_MIB=$peak_max \
      BENCH_QUORLIN_OUT=$work/quorlin.$rounds
    failure=$(case_verdict)
  fi
  bench_emit "$name" "$quorlin_median" "$peer" "$peer_median" "$limit" "$peak_max" "$failure"
}

# A case without case_warm warms nothing.
case_warm() { :; }
