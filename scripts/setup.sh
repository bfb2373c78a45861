#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), makes the locales the tests
# use, then configures and builds into build/. Safe to run again at any time.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev fonts-dejavu-core xvfb xauth
  libcurl4-openssl-dev nettle-dev nlohmann-json3-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  firebird-dev firebird3.0-server-core firebird3.0-utils firebird3.0-server
  locales openssl ca-certificates procps
  libzip-dev libisal-dev libexpat1-dev qt6-translations-l10n dpkg-dev desktop-file-utils
  # CPack's DEB generator calls `file`; the ordinary-account tests call runuser, setpriv, unshare
  # and mount. A minimal Debian has the last two packages already: listed so nothing is assumed.
  file util-linux mount
  # The receipts are PDF made with cairo and pango; the tests read them back with poppler.
  libcairo2-dev libpango1.0-dev poppler-utils
  # Templates and the history export are written with libxlsxwriter; the tests read them back
  # with openpyxl, an independent reader.
  libxlsxwriter-dev python3-openpyxl
  # Stored passwords go to the desktop's Secret Service; the tests run a real one (and lock it
  # with gdbus).
  libsecret-1-dev gnome-keyring dbus libsecret-tools libglib2.0-bin
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Instalando: ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi

# The tests format numbers and dates under a comma-decimal and a full-stop-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^es_AR\.utf-\?8$' || ! locale -a 2>/dev/null | grep -qi '^en_US\.utf-\?8$'; then
  as_root sed -i -E 's/^# (es_AR\.UTF-8 UTF-8|en_US\.UTF-8 UTF-8)$/\1/' /etc/locale.gen
  as_root locale-gen
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VELMORA_CMAKE_ARGS:-} >/dev/null
cmake --build build
