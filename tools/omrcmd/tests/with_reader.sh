#!/bin/sh
# omrcmd against the virtual reader on a pseudo-terminal: identity, exit
# status, versions, and wire traces (to standard error and to a file).
set -u
cmd=$1
sim=$2
. "$(dirname "$0")/../../../tests/shell/omrsim.sh"
start_omrsim "$sim" "$dir/tty" -- --serial "$dir/tty"
export MARKDEV_COM1="$dir/tty" MARKDEV_COM2="$dir/none" MARKDEV_CH375_LIBRARY="$dir/none.so"
unset MARKDEV_DEBUG MARKDEV_DEBUG_FILE

"$cmd" --version >"$dir/out" || fail "--version exit $?"
grep -Eqx 'omrcmd [0-9]+\.[0-9]+\.[0-9]+' "$dir/out" || fail "--version: $(cat "$dir/out")"
grep -Eq '^libmarkdev [0-9]+\.[0-9]+\.[0-9]+ \(/.*libmarkdev\.so\.' "$dir/out" || fail "--version: $(cat "$dir/out")"
"$sim" --version | grep -Eqx 'omrsim [0-9]+\.[0-9]+\.[0-9]+' || fail "omrsim --version"

"$cmd" --identity >"$dir/out" 2>/dev/null || fail "--identity exit $?: $(cat "$dir/out")"
for field in 'model: .+' 'serial number: [0-9]+' 'firmware version: .+' 'OEM text: .*'; do
  grep -Eqx "$field" "$dir/out" || fail "--identity lacks '$field': $(cat "$dir/out")"
done

# Exit status: 0 only when every text got OK or U (a read-back: its window).
"$cmd" 'R m/' 'R gcv/' '001    /' >/dev/null 2>&1 || fail "good texts exit $?"
"$cmd" 'R m/' 'no slash' >"$dir/out" 2>&1
[ $? -eq 1 ] || fail "a rejected text must exit 1"
[ "$(tail -1 "$dir/out")" = 06 ] || fail "rejected text printed $(cat "$dir/out")"

# A chunk text shorter than its length byte says is refused before anything
# is sent, not padded and reported as written; a whole one goes out.
for short in 'WC 1\x3a' 'WC 1\x03ab' 'WC 2\x3a/'; do
  "$cmd" -e "$short" >"$dir/out" 2>&1
  [ $? -eq 2 ] || fail "short chunk $short: $(cat "$dir/out")"
  grep -q 'lacks' "$dir/out" || fail "short chunk $short: $(cat "$dir/out")"
done
"$cmd" -e 'WC 1\x03abc' >"$dir/out" 2>&1
[ $? -ne 2 ] || fail "whole chunk refused: $(cat "$dir/out")"

# --trace: frames in both directions on standard error, the reply on standard output.
out=$("$cmd" --trace 'R m/' 2>"$dir/err") || fail "--trace exit $?"
[ "$out" = U ] || fail "--trace output: $out"
grep -q '^markdev: > sent frame C 1/1, 1 bytes, first 55, check 0C ok$' "$dir/err" || fail "no sent frame: $(cat "$dir/err")"
grep -q '^markdev: < got frame D 1/1, 1 bytes, first AA, check .. ok$' "$dir/err" || fail "no answer frame: $(cat "$dir/err")"
grep -q '^markdev: "R m/" -> U (' "$dir/err" || fail "no command line: $(cat "$dir/err")"

# Level 3 into a file: raw bytes as they came off the line, secrets masked,
# nothing on standard error.
MARKDEV_DEBUG=3 MARKDEV_DEBUG_FILE="$dir/trace.log" "$cmd" 'R m/' 'W sn 0001E240/' >/dev/null 2>"$dir/err"
grep -q '^markdev:' "$dir/err" && fail "trace went to standard error: $(cat "$dir/err")"
grep -q '^markdev: < raw [0-9]* bytes: ' "$dir/trace.log" || fail "no raw bytes: $(cat "$dir/trace.log")"
grep -q '"W sn \*\*\*\*\*\*\*\*/"' "$dir/trace.log" || fail "serial write not masked in the text"
grep -q '0001E240\|00 01 E2 40' "$dir/trace.log" && fail "serial number in the trace"
[ "$(stat -c %a "$dir/trace.log")" = 600 ] || fail "trace file is readable by others"
exit 0
