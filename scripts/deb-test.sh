#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get as a user would, runs it from the installed
# path as root and as an ordinary account (a headless command, init-db and the window's start),
# purges the package and checks that nothing of ours is left under /usr (its dependencies, which
# the build needs anyway, stay). Needs root; scripts/test.sh runs it in CI only.
#   bash scripts/deb-test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
(cd "$BUILD" && rm -f velmora-anexos_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$BUILD"/velmora-anexos_*.deb)
echo "paquete: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Depends
# The templates and the history export are written by libxlsxwriter, linked: its runtime package.
dpkg-deb -f "$deb" Depends | grep -q 'libxlsxwriter4' || {
  echo "FALLO: el paquete no depende de libxlsxwriter4" >&2; exit 1; }
work=$(mktemp -d)
chmod 0755 "$work"
installed=
remove() {
  [ -n "$installed" ] && apt-get purge -y -o DPkg::Lock::Timeout=600 velmora-anexos >/dev/null
  rm -rf "$work"
}
trap remove EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  -o DPkg::Lock::Timeout=600 "./$deb" >/dev/null
installed=1
[ "$(command -v velmora-anexos)" = /usr/bin/velmora-anexos ] || {
  echo "FALLO: velmora-anexos no está en /usr/bin" >&2; exit 1; }
"$BUILD/src/app/velmora-anexos" annexes >"$work/esperado"

# As root and as an ordinary account, each with a home of its own and nothing else set: the
# settings and the history go to the account's folders, never beside the installed program.
for cuenta in root nobody; do
  home="$work/home-$cuenta"
  mkdir -p "$home"
  [ "$cuenta" = root ] || chown nobody "$home"
  como() {
    if [ "$cuenta" = root ]; then (cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" "$@")
    else (cd "$home" && runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$home" "$@"); fi
  }
  como velmora-anexos annexes | cmp - "$work/esperado"
  como velmora-anexos init-db >/dev/null
  como velmora-anexos template --annex anexo_d --output plantilla.xlsx >/dev/null
  [ "$(stat -c %a "$home/plantilla.xlsx")" = 600 ] || {
    echo "FALLO: la plantilla de $cuenta no es privada o no se escribió" >&2; exit 1; }
  [ -f "$home/.config/velmora/Data/APIANEXOS.FDB" ] || {
    echo "FALLO: init-db de $cuenta no hizo el historial en su carpeta de configuración" >&2; exit 1; }
  bash tests/app/window_module_test.sh /usr/bin/velmora-anexos "$cuenta" >/dev/null || {
    echo "FALLO: la ventana instalada no abrió para $cuenta" >&2; exit 1; }
  echo "ok: velmora-anexos corre desde /usr/bin como $cuenta"
done

apt-get purge -y -o DPkg::Lock::Timeout=600 velmora-anexos >/dev/null
installed=
restos=$(find /usr -iname '*velmora*' 2>/dev/null || true)
if [ -n "$restos" ]; then
  echo "FALLO: tras apt-get purge quedan archivos del programa bajo /usr:" >&2
  echo "$restos" >&2
  exit 1
fi
echo "ok: apt-get purge no deja nada del programa bajo /usr"
