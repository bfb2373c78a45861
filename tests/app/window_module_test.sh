#!/usr/bin/env bash
# The executable opens its window from the module beside it, and only then pulls in Qt; the
# window's first start makes the history in the account's configuration folder:
#   window_module_test.sh EXECUTABLE [ACCOUNT]
# With ACCOUNT (run as root) the window runs as that account, with the test's folder as its home.
set -uo pipefail
exe=$(readlink -f "$1")
account=${2:-}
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
as=()
if [ -n "$account" ] && [ "$account" != "$(id -un)" ]; then
  chown "$account" "$work"
  # setpriv runs the program itself (runuser would stay as its parent), so $! is the window.
  as=(setpriv --reuid="$account" --regid="$(id -g "$account")" --clear-groups --)
fi
# No settings file is named: the default one, in the account's configuration folder.
"${as[@]}" env -u FIREBIRD -u FIREBIRD_LOCK -u FIREBIRD_TMP -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR \
  HOME="$work" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen "$exe" >"$work/out" 2>&1 &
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

# The history is opened aside while the window shows; its first start creates it.
historial="$work/config/velmora/Data/APIANEXOS.FDB"
for _ in $(seq 300); do
  [ -s "$historial" ] && break
  sleep 0.1
done
[ -s "$historial" ] || { cat "$work/out" >&2; fail "la ventana no creó el historial en $historial"; }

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
