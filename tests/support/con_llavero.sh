#!/bin/sh
# Runs a command inside a session bus of its own, with GNOME Keyring's Secret Service unlocked by
# a throwaway password and its files in a throwaway home: the user's own keyring is never seen.
# Answers the command's exit status.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/velmora-llavero.XXXXXX") || exit 2
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run"
unset DISPLAY WAYLAND_DISPLAY
dbus-run-session -- sh -c '
  printf %s prueba | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 2
  exec "$@"' sh "$@"
