#!/usr/bin/env bash
# Creates a new database file from the base schema in db/ (every db/*.sql,
# in name order) with the embedded Firebird engine through isql-fb, then fills
# the fiscal reference tables from the files under share/ (reference-seed.py).
#
#   scripts/create-db.sh <path.fdb> [<folder>...]
#
# With folders, the base schema is the .sql files of those folders instead of
# db/, taken together in name order (the tests build the databases of earlier
# builds from the base files those builds had).
#
# Refuses to overwrite an existing file. Stops at the first SQL error and
# removes the half-made file. Prints the path of the created database.
set -euo pipefail

usage() {
    echo "usage: $(basename "$0") <path.fdb> [<folder>...]" >&2
    exit 2
}

[[ $# -ge 1 && -n "$1" ]] || usage

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
schema_dirs=()
for d in "${@:2}"; do
    [[ -d "$d" ]] || { echo "create-db: $d is not a folder" >&2; exit 2; }
    schema_dirs+=("$(cd "$d" && pwd)")
done
[[ ${#schema_dirs[@]} -gt 0 ]] || schema_dirs=("$(cd "$here/../db" && pwd)")
share_dir="$(cd "$here/../share" && pwd)"

# The embedded engine opens plain paths only; make the path absolute.
target="$1"
case "$target" in
    /*) ;;
    *) target="$PWD/$target" ;;
esac

if [[ -e "$target" ]]; then
    echo "create-db: $target already exists; not overwriting it" >&2
    exit 1
fi

if ! command -v python3 >/dev/null 2>&1; then
    echo "create-db: python3 not found (Debian package python3)" >&2
    exit 1
fi

if ! command -v isql-fb >/dev/null 2>&1; then
    echo "create-db: isql-fb not found (Debian package firebird3.0-utils)" >&2
    exit 1
fi

shopt -s nullglob
sql_files=()
for d in "${schema_dirs[@]}"; do sql_files+=("$d"/*.sql); done
shopt -u nullglob
if [[ ${#sql_files[@]} -eq 0 ]]; then
    echo "create-db: no .sql files in ${schema_dirs[*]}" >&2
    exit 1
fi
# Name order (of the file names, whatever their folder), independent of the caller's locale.
mapfile -t sql_files < <(for f in "${sql_files[@]}"; do printf '%s\t%s\n' "$(basename "$f")" "$f"; done \
    | LC_ALL=C sort -t $'\t' -k1,1 | cut -f2)

# The embedded engine needs a lock folder it can write; the default one
# (/tmp/firebird) is not writable by a normal user.
if [[ -z "${FIREBIRD_LOCK:-}" ]]; then
    FIREBIRD_LOCK="${ZORV_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/zorv}/lock"
    export FIREBIRD_LOCK
fi
mkdir -p "$FIREBIRD_LOCK"

mkdir -p "$(dirname "$target")"

# SQL text literal: single quotes doubled.
sql_quote() {
    printf "'%s'" "${1//\'/\'\'}"
}

driver="$(mktemp "${TMPDIR:-/tmp}/create-db.XXXXXX")"
log="$(mktemp "${TMPDIR:-/tmp}/create-db-log.XXXXXX")"
seed="$(mktemp "${TMPDIR:-/tmp}/create-db-seed.XXXXXX")"
created=0
cleanup() {
    rm -f "$driver" "$log" "$seed"
    if [[ $created -eq 0 ]]; then
        rm -f "$target"
    fi
}
trap cleanup EXIT

# The base files of earlier builds created the states and countries tables themselves (the
# update makes them now): their databases had them filled at creation.
seed_args=()
if grep -qi 'CREATE TABLE ESTADOS' "${sql_files[@]}"; then seed_args+=(--estados-paises); fi
if ! python3 "$here/reference-seed.py" "$share_dir" "${seed_args[@]}" >"$seed"; then
    echo "create-db: could not read the reference tables under $share_dir" >&2
    exit 1
fi

{
    echo "SET BAIL ON;"
    echo "CREATE DATABASE $(sql_quote "$target") USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
    for f in "${sql_files[@]}"; do
        echo "INPUT $(sql_quote "$f");"
    done
    echo "INPUT $(sql_quote "$seed");"
    echo "COMMIT;"
} >"$driver"

# -b: stop at the first error; -q: no banner; -ch UTF8: the files are UTF-8.
if ! isql-fb -q -b -ch UTF8 -user SYSDBA -i "$driver" >"$log" 2>&1; then
    echo "create-db: failed to create $target:" >&2
    cat "$log" >&2
    exit 1
fi
if [[ ! -f "$target" ]]; then
    echo "create-db: isql-fb reported success but $target was not created:" >&2
    cat "$log" >&2
    exit 1
fi

created=1
echo "$target"
