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
# Firmware requests: a wrong command line is refused with status 2, a request
# without a reader fails with status 1.
for args in '--write' '--backup' '--backup x.bin --verify' '--write x.bin --check'; do
  set +e; "$cmd" $args 2>/dev/null; rc=$?; set -e
  [ "$rc" = 2 ] || { echo "'$args' gave $rc, not 2"; exit 1; }
done
printf 'abc' > "$dir/fw.bin"
set +e; "$cmd" --write "$dir/fw.bin" 2>"$dir/err"; rc=$?; set -e
[ "$rc" = 1 ] && grep -q 'no reader online (08)' "$dir/err" || { echo "write without a reader: $rc"; cat "$dir/err"; exit 1; }
