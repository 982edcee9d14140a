/* A host program that links markdev through its import library, as a host
 * built with the library's header does, and also finds the functions by
 * name with GetProcAddress, as a host that loads the DLL at run time does.
 * Both ways must reach the same functions: with no reader (COM ports
 * absent) both give the same reply. Exit 0 when they agree. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "markdev.h"

typedef void(__stdcall* OmrSFn)(const char*);
typedef void(__stdcall* OmrGFn)(char*);
typedef const char*(__stdcall* GyqeFn)(const char*);

int main(void) {
  char linked[1024] = {0}, byName[1024] = {0};
  HMODULE dll = GetModuleHandleA("markdev.dll");
  OmrSFn omrS = dll ? (OmrSFn)(void*)GetProcAddress(dll, "OmrS") : NULL;
  OmrGFn omrG = dll ? (OmrGFn)(void*)GetProcAddress(dll, "OmrG") : NULL;
  GyqeFn gyqeByName = dll ? (GyqeFn)(void*)GetProcAddress(dll, "gyqe") : NULL;
  if (!omrS || !omrG || !gyqeByName) {
    printf("GetProcAddress does not find OmrS, OmrG and gyqe by their bare names\n");
    return 1;
  }
  OmrS("R m/");
  OmrG(linked);
  omrS("R m/");
  omrG(byName);
  if (linked[0] == '\0' || strcmp(linked, byName) != 0) {
    printf("linked reply \"%s\", by name \"%s\"\n", linked, byName);
    return 1;
  }
  if (strcmp(gyqe("R m/"), gyqeByName("R m/")) != 0) {
    printf("gyqe differs between the two ways\n");
    return 1;
  }
  printf("both ways: \"%s\"\n", linked);
  return 0;
}
