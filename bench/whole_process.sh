#!/usr/bin/env bash
# The whole program on the big generated workbooks, this tree beside an earlier commit:
# instructions (valgrind's callgrind: steady on a shared machine), wall time and peak resident
# memory of
#   annexes                                   start-up of a command on no file at all
#   workbook BIG.xls --sheets                 the .xls load
#   workbook BIG.xlsx --sheets                the .xlsx load of the same data
#   message --annex anexo_a --workbook A.xls  import of 65,535 rows to the exact message
#   workbook BIG.xls --sheet 0                every cell with its display text
# and, when Debian's catdoc is installed, `xls2csv BIG.xls` as the dump's yardstick.
#
#   bench/whole_process.sh [--base REV] [--runs N] [--no-callgrind]
#
# REV (default HEAD~1) is built in a worktree of its own under $VELMORA_BENCH_DIR (default
# /tmp/velmora-bench-$USER), this tree in $VELMORA_BENCH_BUILD (default build-rel); both as
# Release, with ccache when there is one. Wall time and memory are the best of N runs (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD

BASE=HEAD~1
RUNS=3
CALLGRIND=1
while [ $# -gt 0 ]; do
  case "$1" in
    --base) BASE=$2; shift 2 ;;
    --runs) RUNS=$2; shift 2 ;;
    --no-callgrind) CALLGRIND=0; shift ;;
    *) echo "uso: $0 [--base REV] [--runs N] [--no-callgrind]" >&2; exit 2 ;;
  esac
done

WORK=${VELMORA_BENCH_DIR:-/tmp/velmora-bench-${USER:-$(id -u)}}
BUILD=${VELMORA_BENCH_BUILD:-$SRC/build-rel}
JOBS=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
mkdir -p "$WORK"
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

configure_and_build() {  # SOURCE BUILD TARGET...
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_GUI=OFF \
    "${LAUNCHER[@]}" >/dev/null
  cmake --build "$build" --target "$@" -- -j"$JOBS" >/dev/null
}

# ---- the two programs ----
base_rev=$(git rev-parse --verify "$BASE^{commit}")
base_src=$WORK/base-src
if [ ! -e "$base_src/.git" ]; then
  git worktree add --detach "$base_src" "$base_rev" >/dev/null 2>&1
else
  git -C "$base_src" checkout --detach -q "$base_rev"
fi
echo "base: $(git log -1 --format='%h %s' "$base_rev")"
echo "this: $(git log -1 --format='%h %s')$(git diff --quiet HEAD || echo ' (+ uncommitted changes)')"
configure_and_build "$base_src" "$WORK/base-build" velmora-anexos
configure_and_build "$SRC" "$BUILD" velmora-anexos xls_generate_workbook xlsx_generate_workbook \
  bench_import_make_workbook
BASE_BIN=$WORK/base-build/src/app/velmora-anexos
THIS_BIN=$BUILD/src/app/velmora-anexos

# ---- the files ----
DATA=$WORK/data
mkdir -p "$DATA"
[ -s "$DATA/big.xls" ] || "$BUILD/bench/xls_generate_workbook" "$DATA/big.xls"
[ -s "$DATA/big.xlsx" ] || "$BUILD/bench/xlsx_generate_workbook" "$DATA/big.xlsx"
[ -s "$DATA/anexo_a.xls" ] || "$BUILD/bench/bench_import_make_workbook" "$DATA/anexo_a.xls"
ls -l "$DATA" | awk 'NR>1 {printf "  %-12s %6.1f MB\n", $9, $5/1e6}'

CASES=(
  "annexes|annexes"
  "xls --sheets|workbook $DATA/big.xls --sheets"
  "xlsx --sheets|workbook $DATA/big.xlsx --sheets"
  "message A|message --annex anexo_a --workbook $DATA/anexo_a.xls --period 2024-05-01"
  "xls --sheet 0|workbook $DATA/big.xls --sheet 0"
)

# Instructions of one run, as callgrind counts them (its own start-up excluded).
instructions() {
  if [ "$CALLGRIND" = 0 ]; then echo "-"; return; fi
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# Best wall time (s) and peak resident memory (MB) of RUNS runs.
wall_and_peak() {
  python3 - "$RUNS" "$@" <<'PY'
import os, resource, subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
best_t, best_m = None, None
for _ in range(runs):
    t0 = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 1)
        os.execvp(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    t = time.perf_counter() - t0
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: " + " ".join(cmd))
    m = usage.ru_maxrss / 1024
    best_t = t if best_t is None else min(best_t, t)
    best_m = m if best_m is None else min(best_m, m)
print(f"{best_t:.3f} {best_m:.1f}")
PY
}

row() {  # NAME BIN ARGS...
  local name=$1
  shift
  local ir wp
  ir=$(instructions "$@")
  wp=$(wall_and_peak "$@")
  printf "  %-16s %15s %8s s %8s MB\n" "$name" "$ir" ${wp}
}

echo
printf "  %-16s %15s %10s %11s\n" "" "instructions" "wall" "peak RSS"
for c in "${CASES[@]}"; do
  name=${c%%|*}
  args=${c#*|}
  echo "$name"
  # shellcheck disable=SC2086
  row "  before" "$BASE_BIN" $args
  # shellcheck disable=SC2086
  row "  after" "$THIS_BIN" $args
done
if command -v xls2csv >/dev/null; then
  echo "catdoc"
  row "  xls2csv" xls2csv "$DATA/big.xls"
fi
