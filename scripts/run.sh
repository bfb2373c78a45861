#!/usr/bin/env bash
# Set-up (packages, build), then starts the program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec build/src/app/velmora-anexos "$@"
