#!/usr/bin/env bash
# Starts or stops a Firebird 3 server on 127.0.0.1:3050 for the tests that run against a server.
#   scripts/firebird-server.sh start   prints the variables the tests read (eval its output)
#   scripts/firebird-server.sh stop    stops the server, but only when "start" started it
# Where no service manager runs (CI, containers) the guardian is started by hand as the
# firebird user. The SYSDBA password is the one generated at install time.
set -euo pipefail

STATE=/tmp/velmora-fbserver
FOLDER=$STATE/databases

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi
}

listening() {
  (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

case "${1:-}" in
  start)
    if [ ! -x /usr/sbin/fbguard ] || [ ! -r /etc/firebird/3.0/SYSDBA.password ]; then
      echo "firebird3.0-server is not installed; server tests will be skipped" >&2
      exit 0
    fi
    mkdir -p "$STATE"
    if ! listening; then
      as_root mkdir -p /run/firebird3.0
      as_root chown firebird:firebird /run/firebird3.0
      as_root su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever"
      touch "$STATE/started-by-us"
      for _ in $(seq 1 50); do listening && break; sleep 0.2; done
    fi
    if ! listening; then
      echo "the Firebird server did not start; server tests will be skipped" >&2
      exit 0
    fi
    as_root mkdir -p "$FOLDER"
    as_root chown firebird:firebird "$FOLDER"
    as_root chmod 1777 "$FOLDER"
    password=$(as_root sh -c '. /etc/firebird/3.0/SYSDBA.password && printf %s "$ISC_PASSWORD"')
    printf 'export VELMORA_TEST_FB_SERVER=127.0.0.1\n'
    printf 'export VELMORA_TEST_FB_FOLDER=%q\n' "$FOLDER"
    printf 'export VELMORA_TEST_FB_USER=SYSDBA\n'
    printf 'export VELMORA_TEST_FB_PASSWORD=%q\n' "$password"
    ;;
  stop)
    if [ -f "$STATE/started-by-us" ]; then
      as_root pkill -x fbguard || true
      as_root pkill -x firebird || true
      rm -f "$STATE/started-by-us"
    fi
    as_root rm -rf "$FOLDER" 2>/dev/null || true
    ;;
  *)
    echo "uso: $0 start|stop" >&2
    exit 2
    ;;
esac
