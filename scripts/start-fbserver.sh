#!/usr/bin/env bash
# Starts the Firebird 3 server on 127.0.0.1:3050 for the network-mode tests (as root; no
# systemd needed), with SYSDBA's password set to the program's, and a folder the server and
# the tests both write. Prints the variables the tests read; source its output:
#   eval "$(sudo bash scripts/start-fbserver.sh)"
#
# --password NEW sets SYSDBA's password to NEW instead of the program's default (a shop that
# changes it; see the README). When the server is already running, --current OLD names the
# password it has now (the default when not given).
set -euo pipefail
cd "$(dirname "$0")/.."
DEFAULT_PASSWORD="Pedra@2741"
PASSWORD="$DEFAULT_PASSWORD"
CURRENT="$DEFAULT_PASSWORD"
while [ $# -gt 0 ]; do
  case "$1" in
    --password) PASSWORD="${2:?--password needs a value}"; shift 2 ;;
    --current) CURRENT="${2:?--current needs a value}"; shift 2 ;;
    *) echo "uso: start-fbserver.sh [--password NOVA] [--current ATUAL]" >&2; exit 2 ;;
  esac
done
case "$PASSWORD" in *"'"*) echo "A senha não pode conter aspas simples." >&2; exit 2 ;; esac
bash scripts/install-deps.sh --server >&2
DIR="${ZORV_TEST_FB_DIR:-/var/lib/zorv-test}"

if ! (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
  # Set the password on the security database while the server is down.
  echo "create or alter user SYSDBA password '$PASSWORD';" | \
    runuser -u firebird -- isql-fb -q -user SYSDBA security.db >&2 || true
  CURRENT="$PASSWORD"
  wait_port() {
    for _ in $(seq 1 50); do
      (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && return 0
      sleep 0.2
    done
    return 1
  }
  service firebird3.0 start >&2 || true
  # A stale pid file or a missing init script: start the server directly.
  if ! wait_port; then
    (runuser -u firebird -- /usr/sbin/firebird >/dev/null 2>&1 &)
    wait_port || true
  fi
fi
(exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null || { echo "O servidor Firebird não iniciou." >&2; exit 1; }
# A server that was already running: change its password through the running server.
if [ "$PASSWORD" != "$CURRENT" ]; then
  gsec -user SYSDBA -password "$CURRENT" -database localhost:/var/lib/firebird/3.0/system/security3.fdb \
    -modify SYSDBA -pw "$PASSWORD" >&2 || { echo "Não foi possível trocar a senha do SYSDBA (senha atual errada?)." >&2; exit 1; }
fi

mkdir -p "$DIR"
chown firebird:firebird "$DIR"
chmod 1777 "$DIR"
echo "export ZORV_TEST_FB_HOST=127.0.0.1 ZORV_TEST_FB_PORT=3050 ZORV_TEST_FB_DIR=$DIR ZORV_TEST_FB_PASSWORD='$PASSWORD'"
