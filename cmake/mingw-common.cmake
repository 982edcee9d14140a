# Shared part of the MinGW-w64 toolchain files: OMR_MINGW_PREFIX and
# CMAKE_SYSTEM_PROCESSOR are set by the file that includes this one.
# The -posix compilers: their thread model has std::mutex and std::thread.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${OMR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OMR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${OMR_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${OMR_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${OMR_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${OMR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests run under Wine (or report "skipped" where this width cannot run).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
