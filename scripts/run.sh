#!/usr/bin/env bash
# Installs what is missing, builds, creates the database when missing and starts the program
# on the embedded engine. The data root is $ZORV_HOME (default ~/.local/share/zorv).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh --target zorv
ROOT="${ZORV_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/zorv}"
DB="$ROOT/DB/Zorv.FDB"
if [ ! -f "$DB" ]; then bash scripts/create-db.sh "$DB"; fi
exec ./build/src/app/zorv "$@"
