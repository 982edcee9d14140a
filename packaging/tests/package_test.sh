#!/bin/sh
# Builds the Debian package from BUILD_DIR (configured for prefix /usr),
# checks it with lintian, unpacks it into a scratch root and uses it there
# alone: the examples built with pkg-config and with find_package, the
# programs run against the packaged virtual reader, and the packaged library
# finding its CH375 libraries and markbench finding the library.
#   packaging/tests/package_test.sh [BUILD_DIR]     default: build
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
. "$src/tests/shell/omrsim.sh"

cmake -DCMAKE_INSTALL_PREFIX=/usr "$build" >/dev/null
cmake --build "$build" -j"${JOBS:-2}"
(cd "$build" && rm -f markdev_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/markdev_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Depends | grep -q 'libusb-1.0-0' || fail "no libusb dependency: $(dpkg-deb --field "$deb" Depends)"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "no Qt dependency"
if command -v lintian >/dev/null; then
  lintian --fail-on error --suppress-tags bad-distribution-in-changes-file "$deb"
else
  fail "lintian is not installed (scripts/install-deps installs it)"
fi

root=$dir/root
dpkg-deb -x "$deb" "$root"
libdir=$(cd "$root/usr" && ls -d lib/*/libmarkdev.so.0 | xargs dirname)
for f in usr/include/markdev.h "usr/$libdir/libmarkdev.so" "usr/$libdir/libch375usb.so" "usr/$libdir/libch375sim.so" \
         "usr/$libdir/pkgconfig/markdev.pc" "usr/$libdir/cmake/markdev/markdevConfig.cmake" \
         usr/bin/markbench usr/bin/omrcmd usr/bin/omrsim usr/lib/udev/rules.d/60-omr-reader.rules \
         usr/share/applications/markbench.desktop usr/share/icons/hicolor/scalable/apps/markbench.svg \
         usr/share/man/man1/omrcmd.1.gz usr/share/man/man1/omrsim.1.gz usr/share/man/man1/markbench.1.gz; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
readelf -d "$root/usr/$libdir/libmarkdev.so.0" | grep -q 'SONAME.*\[libmarkdev.so.0\]' || fail "no soname"
desktop-file-validate "$root/usr/share/applications/markbench.desktop" 2>/dev/null || ! command -v desktop-file-validate >/dev/null \
  || fail "desktop entry invalid"

# The examples built against the unpacked package alone.
export PKG_CONFIG_PATH="$root/usr/$libdir/pkgconfig"
cc -Wall -Wextra -Werror "$src/examples/read_identity.c" $(pkg-config --cflags --libs markdev) -o "$dir/read_identity_pc"
cmake -S "$src/examples" -B "$dir/cmake-example" -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir/cmake-example" >/dev/null
grep -q "$root/usr/include" "$dir/cmake-example/CMakeFiles/read_identity.dir/flags.make" || fail "find_package did not use the package's header"

# The packaged programs and library against the packaged virtual reader.
start_omrsim "$root/usr/bin/omrsim" "$dir/tty" "$dir/usb.sock" -- --serial "$dir/tty" --usb "$dir/usb.sock"
export MARKDEV_COM1="$dir/tty" MARKDEV_COM2="$dir/none"
unset MARKDEV_CH375_LIBRARY MARKDEV_DEBUG MARKDEV_DEBUG_FILE
# omrcmd finds libmarkdev through its RUNPATH; libmarkdev finds libch375usb.so beside itself.
"$root/usr/bin/omrcmd" --version | grep -q "($root/usr/$libdir/libmarkdev.so.0" || fail "omrcmd runs with another libmarkdev"
"$root/usr/bin/omrcmd" --identity >"$dir/expected" 2>"$dir/err" || fail "omrcmd --identity: $(cat "$dir/err")"
grep -q 'system error 238!' "$dir/err" && fail "the packaged library did not load its libch375usb.so"
export LD_LIBRARY_PATH="$root/usr/$libdir"
for example in "$dir/read_identity_pc" "$dir/cmake-example/read_identity"; do
  "$example" >"$dir/out" 2>"$dir/err" || fail "$example: $(cat "$dir/out" "$dir/err")"
  diff -u "$dir/expected" "$dir/out" || fail "$example differs from omrcmd --identity"
done
unset LD_LIBRARY_PATH
# USB through the packaged simulation library.
MARKDEV_CH375_LIBRARY="$root/usr/$libdir/libch375sim.so" OMRSIM_USB="$dir/usb.sock" MARKDEV_COM1="$dir/none" \
  "$root/usr/bin/omrcmd" 'R m/' >"$dir/out" 2>&1 || fail "USB through libch375sim.so: $(cat "$dir/out")"

# markbench loads the packaged libmarkdev (it runs offscreen until the time-out ends it).
QT_QPA_PLATFORM=offscreen LD_DEBUG=files timeout 5 "$root/usr/bin/markbench" >/dev/null 2>"$dir/ld" || true
grep -q "file=$root/usr/bin/../$libdir/libmarkdev.so .*\[0\];  dynamically loaded" "$dir/ld" \
  || grep -q "file=$root/usr/$libdir/libmarkdev.so .*dynamically loaded" "$dir/ld" \
  || fail "markbench did not load the packaged libmarkdev: $(grep libmarkdev "$dir/ld" | head -5)"
echo "package test passed"
