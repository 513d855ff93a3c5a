#!/usr/bin/env bash
# Every C++ file of the tree is in the style of .clang-format (clang-format 14, Debian 12's).
# Fails listing each file that differs; mend with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed" >&2; exit 1; }
falhas=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$falhas" ]; then
  echo "$falhas"
  echo "check-format: $(wc -l <<<"$falhas") file(s) differ from .clang-format" >&2
  exit 1
fi
echo "check-format: every C++ file follows .clang-format"
