#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get as a user would, runs a headless command
# from the installed path, and removes the package again (its dependencies, which the build
# needs anyway, stay). Needs root; scripts/test.sh runs it in CI only.
#   bash scripts/deb-test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
(cd "$BUILD" && rm -f velmora-anexos_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$BUILD"/velmora-anexos_*.deb)
echo "paquete: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Depends
remove() { apt-get purge -y -o DPkg::Lock::Timeout=600 velmora-anexos >/dev/null; }
trap remove EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  -o DPkg::Lock::Timeout=600 "./$deb" >/dev/null
[ "$(command -v velmora-anexos)" = /usr/bin/velmora-anexos ] || {
  echo "FALLO: velmora-anexos no está en /usr/bin" >&2; exit 1; }
work=$(mktemp -d)
(cd "$work" && HOME=$work /usr/bin/velmora-anexos annexes) >"$work/out"
"$BUILD/src/app/velmora-anexos" annexes | cmp - "$work/out"
rm -rf "$work"
echo "ok: velmora-anexos annexes corre desde /usr/bin"
