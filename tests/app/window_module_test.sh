#!/usr/bin/env bash
# The executable opens its window from the module beside it, and only then pulls in Qt:
#   window_module_test.sh EXECUTABLE
set -uo pipefail
exe=$(readlink -f "$1")
fail() { echo "FALLO: $*" >&2; exit 1; }

# Headless commands must not pay for mapping Qt at start-up.
if readelf -d "$exe" | grep -q 'NEEDED.*libQt'; then fail "el ejecutable enlaza Qt"; fi

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache QT_QPA_PLATFORM=offscreen
"$exe" --settings "$work/velmora-anexos.ini" >"$work/out" 2>&1 &
pid=$!

# Up when the window has installed its handler for SIGHUP (the last step of its start-up).
up=
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
  if [ -n "$caught" ] && (( 16#$caught & 1 )); then up=1; break; fi
  sleep 0.1
done
[ -n "$up" ] || { cat "$work/out" >&2; fail "la ventana no terminó de abrirse"; }

grep -q 'libvelmora-anexos-ventana\.so' "/proc/$pid/maps" || fail "la ventana no viene del módulo"
grep -q 'libQt6Widgets' "/proc/$pid/maps" || fail "Qt no está cargado con la ventana"
# The credentials' key comes from the executable's name, so the process must still be it.
[ "$(readlink "/proc/$pid/exe")" = "$exe" ] || fail "el proceso no es el ejecutable"

kill -TERM "$pid"
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "la ventana no se cerró con SIGTERM"
wait "$pid"
rc=$?
pid=
[ "$rc" -eq 0 ] || { cat "$work/out" >&2; fail "código de salida $rc"; }
echo "ok"
