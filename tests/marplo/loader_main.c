/* Loads argv[1] with LoadLibraryA and prints what its probe function returns, or the loader's error. */
#include <dlfcn.h>
#include <stdio.h>

#include "marplo.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  HMODULE h = LoadLibraryA(argv[1]);
  if (!h) {
    const char* err = dlerror();
    printf("error:%s\n", err ? err : "(none)");
    return 1;
  }
  int (*fn)(void) = (int (*)(void))dlsym(h, "marplo_probe_value");
  printf("value:%d\n", fn ? fn() : -1);
  dlclose(h);
  return 0;
}
