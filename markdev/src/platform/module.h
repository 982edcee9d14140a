// Loading a shared library at run time and finding where our own code lives:
// dlopen on POSIX (module_posix.cpp), LoadLibrary on Windows (module_win32.cpp).
#pragma once

#include <string>

namespace markdev {

// The loaded library, or nullptr. On Windows a file that is not at path is
// then looked for by its name in the system's DLL folders (the program's
// folder and the system folders, never the working folder).
void* openModule(const std::string& path);
// The address of the named export, or nullptr.
void* moduleSymbol(void* module, const char* name);
void closeModule(void* module);

// Folder of the binary that holds markdev's code (the shared library in a
// host, the test program when linked statically), with a trailing separator;
// empty when unknown.
std::string folderOfOurBinary();

}  // namespace markdev
