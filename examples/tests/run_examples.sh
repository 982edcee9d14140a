#!/bin/sh
# The host examples against the virtual reader: the C program and the Python
# script print the same identity as omrcmd --identity.
#   run_examples.sh OMRSIM OMRCMD READ_IDENTITY LIBMARKDEV PYTHON SCRIPT
# PYTHON "-": the C program only (a library this machine's interpreter cannot load).
set -u
sim=$1 cmd=$2 c_example=$3 library=$4 python=$5 script=$6
. "$(dirname "$0")/../../tests/shell/omrsim.sh"
start_omrsim "$sim" "$dir/tty" -- --serial "$dir/tty" --model "OMR-E2E-C"
export MARKDEV_COM1="$dir/tty" MARKDEV_COM2="$dir/none" MARKDEV_CH375_LIBRARY="$dir/none.so"
unset MARKDEV_DEBUG

"$cmd" --identity >"$dir/expected" 2>/dev/null || fail "omrcmd --identity: $(cat "$dir/expected")"
grep -qx 'model: OMR-E2E-C' "$dir/expected" || fail "unexpected identity: $(cat "$dir/expected")"
"$c_example" >"$dir/c.out" 2>"$dir/err" || fail "C example: $(cat "$dir/c.out" "$dir/err")"
diff -u "$dir/expected" "$dir/c.out" || fail "C example differs"
# PYTHON_PRELOAD: a sanitizer runtime the interpreter needs first (the
# interpreter's own allocations are not checked for leaks).
run_python() {
  if [ -n "${PYTHON_PRELOAD:-}" ]; then
    LD_PRELOAD=$PYTHON_PRELOAD ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 MARKDEV_LIBRARY=$library "$python" "$script"
  else
    MARKDEV_LIBRARY=$library "$python" "$script"
  fi
}
if [ "$python" != - ]; then
  run_python >"$dir/py.out" 2>"$dir/err" || fail "Python example: $(cat "$dir/py.out" "$dir/err")"
  diff -u "$dir/expected" "$dir/py.out" || fail "Python example differs"
fi

# Without a reader both say so and exit 1.
stop_omrsim
"$c_example" >/dev/null 2>&1 && fail "C example without a reader exited 0"
[ "$python" != - ] && run_python >/dev/null 2>&1 && fail "Python example without a reader exited 0"
exit 0
