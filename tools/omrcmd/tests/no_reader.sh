#!/bin/sh
# Without any reader every command reports 08, a text without "/" too, and
# --help explains the tool.
set -e
cmd=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export MARKDEV_COM1="$dir/none1" MARKDEV_COM2="$dir/none2" MARKDEV_CH375_LIBRARY="$dir/none.so"
out=$("$cmd" 'R m/' 'no slash' 'r A 001  /' 2>"$dir/err")
[ "$out" = "08
08
08" ] || { echo "unexpected output: $out"; exit 1; }
grep -qx 'system error 238!' "$dir/err" || { echo "no start-up message"; cat "$dir/err"; exit 1; }
"$cmd" --help | grep -q 'usage: omrcmd'
! "$cmd" -e 'bad \q escape' 2>/dev/null
