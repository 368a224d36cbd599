#!/usr/bin/env bash
# bench_build of bench/lib.sh against a stand-in cmake that records what it is asked to do and, like
# the real one, fails a build in a tree that has no build file:
#
#   bench_build_test.sh BENCH_FOLDER
#
# A fresh tree and a tree that a failed configure left behind (a cache, no build file) are
# configured before the build; a configured tree is built without configuring again.
set -uo pipefail

bench_here=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quorlin-bench-build-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"

cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# Configure: -S TOP -B TREE ...; build: --build TREE ...
if [ "$1" = --build ]; then
  if [ ! -f "$2/build.ninja" ] && [ ! -f "$2/Makefile" ]; then
    echo "ninja: error: loading 'build.ninja': No such file or directory"
    exit 1
  fi
  echo build >>"$STUB_LOG"
  exit 0
fi
tree=
while [ $# -gt 0 ]; do
  [ "$1" = -B ] && tree=$2
  shift
done
if [ -f "$tree/CMakeCache.txt" ]; then
  echo "configure over an old cache" >>"$STUB_LOG"
else
  echo configure >>"$STUB_LOG"
fi
touch "$tree/CMakeCache.txt" "$tree/build.ninja"
STUB
chmod +x "$work/bin/cmake"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/ninja"
chmod +x "$work/bin/ninja"

failures=0
# check NAME SETUP EXPECTED: makes the tree with SETUP, runs bench_build, compares the stub's log.
check() {
  local name=$1 setup=$2 expected=$3
  local tree=$work/$name
  mkdir -p "$tree"
  (cd "$tree" && eval "$setup")
  export STUB_LOG=$work/$name.log
  : >"$STUB_LOG"
  local output status
  # shellcheck disable=SC2034 # the variables lib.sh reads
  output=$(
    PATH=$work/bin:$PATH
    BENCH_HERE=$bench_here
    BENCH_TOP=$(cd "$bench_here/.." && pwd)
    BENCH_BUILD=$tree
    BENCH_JOBS=1
    # shellcheck source=/dev/null
    source "$bench_here/lib.sh"
    bench_build 2>&1
  )
  status=$?
  local got
  got=$(tr '\n' ' ' <"$STUB_LOG")
  if [ "$status" -ne 0 ] || [ "$got" != "$expected" ]; then
    echo "FAIL $name: status $status, cmake was asked: '$got', expected '$expected'"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

check fresh-tree ':' 'configure build '
check after-a-failed-configure 'echo "CMAKE_GENERATOR:INTERNAL=Unix Makefiles" >CMakeCache.txt; mkdir CMakeFiles' \
  'configure build '
check configured-tree 'touch CMakeCache.txt build.ninja' 'build '
check configured-with-make 'touch CMakeCache.txt Makefile' 'build '

exit $((failures > 0))
