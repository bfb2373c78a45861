#!/usr/bin/env bash
# The program as an ordinary account meets it: installed into a prefix, run by an account that
# is not root, with a home of its own and /tmp/firebird (the embedded engine's machine-wide lock
# folder) owned by another account. init-db, send (against the demonstration server), history
# and the window's start must all work.
#   ordinary_account_test.sh BUILD_DIR SOURCE_DIR DEMO_SERVER WORKBOOK_XLS
# Needs root to change account; skipped (77) otherwise.
set -uo pipefail
build=$(readlink -f "$1")
src=$(readlink -f "$2")
demo=$(readlink -f "$3")
workbook=$(readlink -f "$4")
account=nobody
fail() { echo "FALLO: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then echo "se salta: hace falta root para cambiar de cuenta"; exit 77; fi

# /tmp/firebird owned by another account, seen by this test alone: a private mount namespace
# puts a folder of the firebird user (as the server package makes it) over /tmp/firebird, so
# the machine's real one, which other programs may be using, is never touched.
if [ -z "${VELMORA_TMP_FIREBIRD_PRIVADO:-}" ]; then
  owner=firebird
  getent passwd firebird >/dev/null || owner=root
  if unshare --mount --propagation private true 2>/dev/null; then
    made=
    [ -e /tmp/firebird ] || { mkdir -m 0770 /tmp/firebird && made=1; }
    VELMORA_TMP_FIREBIRD_PRIVADO=1 unshare --mount --propagation private bash -c '
      mount -t tmpfs -o "mode=0770,uid=$(id -u '"$owner"'),gid=$(id -g '"$owner"')" tmpfs /tmp/firebird &&
        exec bash "$0" "$@"' "$0" "$@"
    rc=$?
    [ -n "$made" ] && rmdir /tmp/firebird 2>/dev/null
    exit $rc
  fi
  # No namespace here: the machine's own /tmp/firebird serves when the account may not write it.
  if [ -d /tmp/firebird ] && ! setpriv --reuid="$account" --regid="$(id -g "$account")" \
      --clear-groups -- test -w /tmp/firebird; then
    echo "sin espacio de nombres propio: se usa /tmp/firebird de la máquina"
  else
    echo "se salta: no se puede dar /tmp/firebird a otra cuenta sin tocar el de la máquina"
    exit 77
  fi
fi
ls -ld /tmp/firebird

work=$(mktemp -d)
demo_pid=
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null && wait "$demo_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 0755 "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install"
exe="$work/prefix/bin/velmora-anexos"
home="$work/home"
mkdir -p "$home"
cp "$workbook" "$home/libro.xls"
chown -R "$account" "$home"

"$demo" "$work/demo" >"$work/demo.out" 2>&1 &
demo_pid=$!
url=
for _ in $(seq 300); do
  url=$(sed -n 's/^Servidor de demostración en //p' "$work/demo.out")
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { cat "$work/demo.out" >&2; fail "el servidor de demostración no arrancó"; }
chmod 0644 "$work/demo/cert.pem"
printf '[APIAnexos]\nURL=%s\nCAFile=%s\n' "$url" "$work/demo/cert.pem" >"$home/velmora-anexos.ini"
chown "$account" "$home/velmora-anexos.ini"

# The account's own environment: its home and nothing of ours.
como_cuenta() {
  (cd "$home" && setpriv --reuid="$account" --regid="$(id -g "$account")" --clear-groups -- \
    env -i PATH=/usr/bin:/bin HOME="$home" LC_ALL=C.UTF-8 \
    "$exe" --settings "$home/velmora-anexos.ini" "$@")
}

como_cuenta init-db >"$work/init.out" 2>&1 || { cat "$work/init.out" >&2; fail "init-db"; }
[ -s "$home/Data/APIANEXOS.FDB" ] || fail "init-db no creó $home/Data/APIANEXOS.FDB"

echo demo | como_cuenta send --annex anexo_6 --workbook "$home/libro.xls" --accept-findings \
  --user prueba@example.com --password-stdin >"$work/send.out" 2>&1 ||
  { cat "$work/send.out" >&2; fail "send"; }

como_cuenta history >"$work/history.out" 2>&1 || { cat "$work/history.out" >&2; fail "history"; }
[ "$(wc -l <"$work/history.out")" -eq 2 ] || { cat "$work/history.out" >&2; fail "history no muestra el envío"; }
grep -q $'\tanexo_6\t' "$work/history.out" || { cat "$work/history.out" >&2; fail "history no muestra anexo_6"; }

bash "$src/tests/app/window_module_test.sh" "$exe" "$account" || fail "la ventana como $account"
echo "ok: init-db, send, history y la ventana como $account"
