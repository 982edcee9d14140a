#!/bin/sh
# Fails unless the library's dynamic symbol table defines exactly the four CH375 calls.
set -e
got=$(nm -D --defined-only "$1" | awk '$2 ~ /^[TtWDdBbRrVvi]$/ {print $3}' | sort | tr '\n' ' ')
want="CH375OpenDevice CH375ReadData CH375SetTimeout CH375WriteData "
[ "$got" = "$want" ] || { echo "exports: $got"; exit 1; }
