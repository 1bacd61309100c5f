/* A small program with what each hardening feature shows itself on: a
 * stack buffer (the stack protector) filled by a libc call with a length the
 * compiler cannot bound (the fortified __snprintf_chk checks it at run
 * time). It is only read, never run. */
#include <stdio.h>

int main(int argc, char **argv) {
  char line[64];
  snprintf(line, (size_t)argc * 8, "%s", argv[0]);
  puts(line);
  return 0;
}
