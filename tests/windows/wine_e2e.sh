#!/usr/bin/env bash
# markdev.dll end to end under Wine: omrcmd.exe against omrsim on COM1, with
# the reader's answers checked, and compared with what the Linux omrcmd gets
# from an omrsim started the same way.
#   wine_e2e.sh OMRSIM OMRCMD_EXE [LINUX_OMRCMD]
set -euo pipefail
omrsim=$1
omrcmd_exe=$2
omrcmd_linux=${3:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
state=${OMR_WINE_DIR:-$root/build-wine}
mkdir -p "$state"
dir=$(mktemp -d)
sim=""
failures=0

cleanup() {
  stop_sim
  rm -rf "$dir"
}
trap cleanup EXIT

# omrsim serves the link that the Wine prefix maps COM1 to (scripts/wine-run).
start_sim() {
  rm -f "$dir/sim.out"
  "$omrsim" --serial "$state/com1" "$@" >"$dir/sim.out" 2>"$dir/sim.err" &
  sim=$!
  for _ in $(seq 100); do
    grep -q 'omrsim: ready' "$dir/sim.out" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "omrsim did not start: $(cat "$dir/sim.err")"
  exit 1
}
stop_sim() {
  [ -n "$sim" ] || return 0
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  sim=""
}

# omrcmd exits 1 when a text did not get "OK" or "U": the answers are what is
# compared here, so both runs go on whatever their exit status.
win() { "$root/scripts/wine-run" "$omrcmd_exe" "$@" 2>"$dir/win.err" | tr -d '\r' || true; }
linux() {
  MARKDEV_COM1="$state/com1" MARKDEV_COM2="$dir/none" MARKDEV_CH375_LIBRARY="$dir/none.so" \
    "$omrcmd_linux" "$@" 2>/dev/null || true
}

fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}
expect() {  # name expected actual
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    fail "$1"
    printf 'expected:\n%s\ngot:\n%s\n' "$2" "$3"
  fi
}
# The printable column of a hex dump, as one text.
dump_text() { sed -n 's/.*|\(.*\)|$/\1/p' | tr -d '\n'; }
expect_line() {  # name line-number expected actual-output
  expect "$1" "$3" "$(echo "$4" | sed -n "$2p")"
}
no_violations() {  # omrsim reports the rules a host broke when it stops
  stop_sim
  if grep -q violation "$dir/sim.err"; then fail "$1: omrsim saw violations: $(cat "$dir/sim.err")"; fi
}

# Runs one scenario through Windows and, when given, Linux, each against a
# fresh omrsim with the same options; the Windows output is left in out.
scenario() {  # name "omrsim options" texts...
  local name=$1 options=$2
  shift 2
  # shellcheck disable=SC2086
  start_sim $options
  out=$(win "$@")
  no_violations "$name"
  if [ -n "$omrcmd_linux" ]; then
    # shellcheck disable=SC2086
    start_sim $options
    expect "$name: same answers as on Linux" "$(linux "$@")" "$out"
    stop_sim
  fi
}

window=$(printf '001%100s/' '')

# No reader: COM1 leads nowhere, no CH375DLL.DLL; USB absence reported once.
rm -f "$state/com1"
out=$(win 'R m/' 'no slash')
expect "no reader" "08
08" "$out"
expect "USB absence reported once" 1 "$(grep -c 'system error 238!' "$dir/win.err" || true)"

# Probe and identity.
scenario identity "" 'R m/' 'v/' "r A $window" 'R sn/' 'R fv/'
expect_line "probe" 1 U "$out"
expect_line "model text read" 2 OK "$out"
echo "$out" | dump_text | grep -q 'OMR48-SIM-C' || fail "model text in the read-back: $out"

# Calibration values: 48 pairs read back through the window.
scenario calibration "" 'R gcv/' "$window"
expect_line "calibration read" 1 OK "$out"
[ "$(echo "$out" | wc -l)" -ge 7 ] || fail "calibration dump: $out"

# A card read with its string, through a downloaded card format.
printf 'card 30\nstring 20240101 ABCD 0123\n' >"$dir/deck.txt"
printf 'B/\nL 051 23 40/\n' >"$dir/format.txt"
winpath="Z:$(echo "$dir/format.txt" | tr / '\\')"
start_sim --deck "$dir/deck.txt"
out=$(win "S $winpath/" 'R/' "$window")
no_violations "card read"
expect_line "card format accepted" 1 0K "$out"
expect_line "card read" 2 OK "$out"
echo "$out" | dump_text | grep -q '20240101 ABCD 0123' || fail "card string in the read-back: $out"
if [ -n "$omrcmd_linux" ]; then
  start_sim --deck "$dir/deck.txt"
  expect "card read: same answers as on Linux" "$(linux "S $dir/format.txt/" 'R/' "$window" | tail -n +2)" \
    "$(echo "$out" | tail -n +2)"
  stop_sim
fi

# Firmware: a 100-byte image in two chunks, then a backup, which the serial
# line refuses (its block requests travel over USB only).
chunk() {  # mark length-byte first-byte count
  local text="WC $1\\x$(printf %02x "$2")" i
  for ((i = $3; i < $3 + $4; i++)); do text+="\\x$(printf %02x $(((i * 37 + 11) % 256)))"; done
  printf '%s/' "$text"
}
scenario firmware "" -e 'PRO/' 'WC S/' "$(chunk 1 58 0 58)" "$(chunk 2 43 58 42)" 'RC 1/'
expect "firmware write, then backup refused" "OK
OK
GO
OK
NO" "$out"

# A reader that never answers.
scenario silent "--silent-after 0" 'R m/' 'v/'
expect "silent reader" "08
08" "$out"

"$root/scripts/wine-run" --wait
[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
