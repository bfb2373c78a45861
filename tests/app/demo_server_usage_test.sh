#!/usr/bin/env bash
# The demonstration server answers --help with its usage and takes no option for its folder:
#   demo_server_usage_test.sh DEMO_SERVER
set -uo pipefail
demo=$(readlink -f "$1")
fail() { echo "FALLO: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || fail "no se pudo entrar en $work"
for opcion in --help -h; do
  out=$("$demo" "$opcion") || fail "$opcion terminó con error"
  [[ "$out" == "uso: "*"CARPETA [PUERTO]"* ]] || fail "$opcion no muestra el uso: $out"
done
for args in "" "--carpeta" "-x 8443" "a 1 2"; do
  # shellcheck disable=SC2086
  "$demo" $args >"$work/out" 2>"$work/err" && fail "'$args' fue aceptado"
  [ $? -eq 2 ] || fail "'$args': código distinto de 2"
  grep -q '^uso: ' "$work/err" || fail "'$args' no muestra el uso en stderr"
  [ -s "$work/out" ] && fail "'$args' escribió en stdout"
done
for f in "$work"/* "$work"/.[!.]*; do
  case "${f##*/}" in out | err | '*' | '.[!.]*') ;; *) fail "se creó ${f##*/}" ;; esac
done
echo ok
