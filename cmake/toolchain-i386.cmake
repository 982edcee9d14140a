# Build for 32-bit x86 Linux with Debian's cross compiler, against the i386
# libraries of a multiarch system (scripts/test --i386 installs both). The
# programs run through qemu's user emulation, registered with binfmt_misc
# (scripts/i386-binfmt), so tests start them as they start native ones.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# pkg-config reads the i386 libraries' files only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
