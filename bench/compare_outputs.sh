#!/usr/bin/env bash
# Byte comparison of what two builds of the program write for the same workbooks: every sheet
# of `workbook FILE --sheet N`, `workbook FILE --sheets`, and `message` for every annex, with
# their exit codes and error lines. Speed work must leave all of it as it was.
#
#   bench/compare_outputs.sh BEFORE_BINARY AFTER_BINARY FILE_OR_FOLDER...
#
# Prints one line per difference and ends with the count of comparisons; exit 1 when any differ.
set -uo pipefail
if [ $# -lt 3 ]; then
  echo "uso: $0 ANTES DESPUES ARCHIVO_O_CARPETA..." >&2
  exit 2
fi
BEFORE=$1
AFTER=$2
shift 2
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

files=()
for f in "$@"; do
  if [ -d "$f" ]; then
    while IFS= read -r x; do files+=("$x"); done < <(find "$f" -type f \( -name '*.xls' -o -name '*.xlsx' \) | sort)
  else
    files+=("$f")
  fi
done

annexes=$("$AFTER" annexes | cut -f1)
compared=0
differ=0
same() {  # LABEL ARGS...: runs both programs, compares stdout, stderr and the exit code
  local label=$1
  shift
  "$BEFORE" "$@" >"$TMP/b.out" 2>"$TMP/b.err"
  echo $? >>"$TMP/b.err"
  "$AFTER" "$@" >"$TMP/a.out" 2>"$TMP/a.err"
  echo $? >>"$TMP/a.err"
  compared=$((compared + 1))
  if ! cmp -s "$TMP/b.out" "$TMP/a.out" || ! cmp -s "$TMP/b.err" "$TMP/a.err"; then
    differ=$((differ + 1))
    echo "DIFFERS: $label"
  fi
}

for f in "${files[@]}"; do
  same "$f --sheets" workbook "$f" --sheets
  sheets=$("$BEFORE" workbook "$f" --sheets 2>/dev/null | wc -l)
  for ((n = 0; n < (sheets > 0 ? sheets : 1); n++)); do
    same "$f --sheet $n" workbook "$f" --sheet "$n"
  done
  for a in $annexes; do
    same "$f message $a" message --annex "$a" --workbook "$f" --period 2024-05-01
  done
done
echo "$compared comparisons, $differ differ"
[ "$differ" -eq 0 ]
