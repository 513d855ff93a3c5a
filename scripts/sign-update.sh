#!/usr/bin/env bash
# Signs an update manifest before it is published: writes <manifest>.sig, the detached Ed25519
# signature of the manifest's bytes, which the program checks with the public key built into
# it before it reads the manifest. The signature is then checked with that public key (taken
# from src/foundation/ui/TFrmAtualiza.cpp), so a manifest signed with any other key is never
# published by mistake. The private key stays with whoever publishes releases, never here.
#
#   bash scripts/sign-update.sh CHAVE-PRIVADA.pem versao.txt
#       signs versao.txt into versao.txt.sig and checks it with the program's key
#   bash scripts/sign-update.sh --chave-publica PUBLICA.pem CHAVE-PRIVADA.pem versao.txt
#       the same, checked with another public key (a new key not yet built in; tests)
#   bash scripts/sign-update.sh --nova-chave PASTA
#       makes a new key pair in PASTA: chave-privada.pem (owner only) and chave-publica.pem,
#       the block to put in place of the program's key
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
uso() {
  echo "uso: sign-update.sh [--chave-publica PUBLICA.pem] CHAVE-PRIVADA.pem MANIFESTO" >&2
  echo "     sign-update.sh --nova-chave PASTA" >&2
  exit 2
}
command -v openssl >/dev/null || { echo "O programa openssl não está instalado (pacote openssl)." >&2; exit 1; }

if [ "${1:-}" = "--nova-chave" ]; then
  [ -n "${2:-}" ] || uso
  DIR="$2"
  mkdir -p "$DIR"
  [ -e "$DIR/chave-privada.pem" ] && { echo "$DIR/chave-privada.pem já existe; nada foi feito." >&2; exit 1; }
  (umask 077 && openssl genpkey -algorithm ed25519 -out "$DIR/chave-privada.pem")
  openssl pkey -in "$DIR/chave-privada.pem" -pubout -out "$DIR/chave-publica.pem"
  echo "Chave privada: $DIR/chave-privada.pem (guarde-a fora do repositório)."
  echo "Chave pública, para kChavePublicaAtualizacao em src/foundation/ui/TFrmAtualiza.cpp:"
  cat "$DIR/chave-publica.pem"
  exit 0
fi

PUBLICA=""
if [ "${1:-}" = "--chave-publica" ]; then
  PUBLICA="${2:-}"
  [ -n "$PUBLICA" ] || uso
  shift 2
fi
[ $# -eq 2 ] || uso
PRIVADA="$1"
MANIFESTO="$2"
[ -f "$PRIVADA" ] || { echo "Chave privada não encontrada: $PRIVADA" >&2; exit 1; }
[ -f "$MANIFESTO" ] || { echo "Manifesto não encontrado: $MANIFESTO" >&2; exit 1; }
[ -s "$MANIFESTO" ] || { echo "O manifesto está vazio: $MANIFESTO" >&2; exit 1; }

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
if [ -z "$PUBLICA" ]; then
  PUBLICA="$TMP/programa.pem"
  sed -n '/-----BEGIN PUBLIC KEY-----/,/-----END PUBLIC KEY-----/p' "$ROOT/src/foundation/ui/TFrmAtualiza.cpp" \
    | sed 's/^.*\(-----BEGIN PUBLIC KEY-----\)/\1/' > "$PUBLICA"
  grep -q -- "-----END PUBLIC KEY-----" "$PUBLICA" \
    || { echo "A chave pública do programa não foi encontrada em src/foundation/ui/TFrmAtualiza.cpp." >&2; exit 1; }
fi

openssl pkeyutl -sign -rawin -inkey "$PRIVADA" -in "$MANIFESTO" -out "$TMP/assinatura"
if ! openssl pkeyutl -verify -rawin -pubin -inkey "$PUBLICA" -in "$MANIFESTO" -sigfile "$TMP/assinatura" >/dev/null 2>&1; then
  echo "A assinatura não confere com a chave pública do programa: esta chave privada não é a das versões publicadas." >&2
  echo "Nada foi gravado." >&2
  exit 1
fi
mv "$TMP/assinatura" "$MANIFESTO.sig"
echo "Assinatura gravada em $MANIFESTO.sig; publique-a ao lado do manifesto."
