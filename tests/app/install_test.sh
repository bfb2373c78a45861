#!/usr/bin/env bash
# `cmake --install` into a throwaway prefix gives a program that runs from there:
#   install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1
src=$2
fail() { echo "FALLO: $*" >&2; exit 1; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"

exe="$prefix/bin/velmora-anexos"
[ -L "$exe" ] || fail "bin/velmora-anexos no es un enlace"
real=$(readlink -f "$exe")
[ "$real" = "$prefix/lib/velmora-anexos/velmora-anexos" ] || fail "el enlace apunta a $real"
[ -f "$prefix/lib/velmora-anexos/libvelmora-anexos-ventana.so" ] || fail "falta el módulo de la ventana"
for f in share/applications/velmora-anexos.desktop \
         share/icons/hicolor/scalable/apps/velmora-anexos.svg \
         share/icons/hicolor/48x48/apps/velmora-anexos.png \
         share/icons/hicolor/256x256/apps/velmora-anexos.png; do
  [ -s "$prefix/$f" ] || fail "falta $f"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/velmora-anexos.desktop" ||
    fail "la entrada del menú no es válida"
fi

# A headless command from the installed path, through the link, from another folder.
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
(cd "$work" && HOME=$work XDG_CONFIG_HOME=$work/config "$exe" annexes) >"$work/instalado" ||
  fail "velmora-anexos annexes falló desde la instalación"
"$build/src/app/velmora-anexos" annexes >"$work/compilado" || fail "el programa compilado falló"
cmp -s "$work/instalado" "$work/compilado" || fail "la salida instalada difiere de la compilada"
[ "$(wc -l <"$work/instalado")" -eq 17 ] || fail "no lista los diecisiete anexos"

# The window opens from the installed module too.
bash "$src/tests/app/window_module_test.sh" "$exe" >/dev/null || fail "la ventana instalada"
echo "ok"
