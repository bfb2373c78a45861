#!/usr/bin/env bash
# Pictures of every window (main window with a workbook imported, log window after a send,
# login dialog, About box, history view with its "Exportar…" button, the review of an import:
# marked header and cells, the findings list and the question before sending with errors, an
# annex template opened in the grid; the summary before a send, the window at a 1366x768
# laptop's size, the list of unconfirmed sends), taken under Xvfb against the demonstration
# server, and the receipt of the send made there, rendered from its PDF (pdftoppm, poppler-utils).
#   bash scripts/screenshots.sh [OUTDIR]      (default docs/screenshots)
# Needs the build (scripts/setup.sh) and the xvfb package.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${BUILD:-build}"
OUT="${1:-docs/screenshots}"
cmake --build "$BUILD" --target ui_capturas
mkdir -p "$OUT"
# Argentine number and date forms when that locale is installed (scripts/setup.sh makes it).
if locale -a 2>/dev/null | grep -qi '^es_AR\.utf-\?8$'; then export LC_ALL=es_AR.UTF-8; fi
xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/tests/app/ui_capturas" "$OUT"
pdftoppm -png -r 110 -singlefile "$OUT/constancia-envio.pdf" "$OUT/constancia-envio"
