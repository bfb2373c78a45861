#!/usr/bin/env bash
# Set-up (packages, build), then every test through CTest. The history tests run a second time
# against a Firebird server on 127.0.0.1, started here and stopped afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
eval "$(bash scripts/firebird-server.sh start || true)"
trap 'bash scripts/firebird-server.sh stop' EXIT
ctest --test-dir build --output-on-failure -j2 --timeout 900
# In CI (root, a throwaway machine) the Debian package is built, installed and run as well.
if [ "${CI:-}" = true ]; then bash scripts/deb-test.sh build; fi
