#!/usr/bin/env bash
# Installs the Debian 12 packages the program, its build and its tests need.
#   scripts/install-deps.sh            build and run (embedded database)
#   scripts/install-deps.sh --server   also the Firebird server (network mode, its tests)
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config clang-format
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libssl-dev openssl libargon2-dev libxml2-dev libxml2-utils libxmlsec1-dev xmlsec1 libcurl4-openssl-dev libcpp-httplib-dev zlib1g-dev
  libqrencode-dev libzint-dev libboost-dev libcups2-dev
  libp11-dev p11-kit opensc softhsm2
  libgtest-dev libgmock-dev
  python3 python3-aiosmtpd poppler-utils zbar-tools strace xvfb xauth xdotool openbox fonts-dejavu-core fonts-liberation2 fonts-noto-color-emoji
)
if [ "${1:-}" = "--server" ]; then PACKAGES+=(firebird3.0-server); fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

echo "Instalando: ${missing[*]}"
$SUDO apt-get update
# The server package asks for the SYSDBA password: answer it up front with the program's own.
echo "firebird3.0-server shared/firebird/sysdba_password/first_install password Pedra@2741" | $SUDO debconf-set-selections
echo "firebird3.0-server shared/firebird/sysdba_password/new_password password Pedra@2741" | $SUDO debconf-set-selections
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
