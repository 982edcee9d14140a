#!/bin/sh
# Fails unless the library's dynamic symbol table defines exactly OmrS, OmrG and gyqe.
set -e
got=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TtWDdBbRrVvi]$/ {print $3}' | sort | tr '\n' ' ')
[ "$got" = "OmrG OmrS gyqe " ] || { echo "exports: $got"; exit 1; }
