/* Writes its working folder and then each argument, one per line, to the file named by
   MARPLO_ARGV_OUT, and exits with the code in MARPLO_EXIT_CODE (0 when unset). With
   MARPLO_WAIT_FILE it first waits until that file exists, so a test can see it still running. */
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const char* wait = getenv("MARPLO_WAIT_FILE");
  while (wait && access(wait, F_OK) != 0) usleep(1000);
  const char* out = getenv("MARPLO_ARGV_OUT");
  if (out) {
    FILE* f = fopen(out, "w");
    if (!f) return 100;
    char cwd[4096];
    fprintf(f, "%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
    for (int i = 1; i < argc; ++i) fprintf(f, "%s\n", argv[i]);
    fclose(f);
  }
  const char* code = getenv("MARPLO_EXIT_CODE");
  return code ? atoi(code) : 0;
}
