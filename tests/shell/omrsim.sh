# Sourced by the shell tests: a scratch folder, a failure message, and the
# virtual reader started in the background.
#   . tests/shell/omrsim.sh
#   start_omrsim OMRSIM FILE... -- ARGS...   starts OMRSIM ARGS, waits until every FILE exists
# Sets $dir (removed at exit) and $simpid (ended at exit).
dir=$(mktemp -d)
simpid=
fail() { echo "FAIL: $*"; exit 1; }
stop_omrsim() { [ -z "$simpid" ] || { kill "$simpid" 2>/dev/null; wait "$simpid" 2>/dev/null; }; simpid=; return 0; }
trap 'stop_omrsim; rm -rf "$dir"' EXIT

start_omrsim() {
  sim=$1
  shift
  waits=
  while [ "$1" != -- ]; do waits="$waits $1"; shift; done
  shift
  "$sim" "$@" 2>"$dir/sim.err" &
  simpid=$!
  for f in $waits; do
    i=0
    while [ ! -e "$f" ]; do
      i=$((i + 1)); [ $i -lt 100 ] || fail "omrsim did not start: $(cat "$dir/sim.err")"; sleep 0.05
    done
  done
}
