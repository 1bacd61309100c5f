// heap_count.cpp - see heap_count.h.
#include "heap_count.h"

#include <errno.h>
#include <stddef.h>

namespace {

// Plain, constant-initialised state: malloc may be called before any
// constructor has run.
bool on = false;
int paused = 0;
uint64_t allocation_count = 0;
uint64_t byte_count = 0;

inline void note(size_t n) {
  if (on && !paused) {
    allocation_count++;
    byte_count += n;
  }
}

}  // namespace

namespace heap_count {

bool available() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return true;
#endif
}

void start() {
  reset();
  on = true;
}
void stop() { on = false; }
void reset() { allocation_count = byte_count = 0; }
bool counting() { return on; }

uint64_t allocations() { return allocation_count; }
uint64_t bytes() { return byte_count; }

void pause() { paused++; }
void resume() { paused--; }

}  // namespace heap_count

// glibc lets a program replace malloc; these forward to glibc's own.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);
void __libc_free(void *);

void *malloc(size_t n) {
  note(n);
  return __libc_malloc(n);
}
void *calloc(size_t n, size_t m) {
  note(n * m);
  return __libc_calloc(n, m);
}
void *realloc(void *p, size_t n) {
  note(n);
  return __libc_realloc(p, n);
}
int posix_memalign(void **out, size_t alignment, size_t n) {
  note(n);
  *out = __libc_memalign(alignment, n);
  return *out ? 0 : ENOMEM;
}
void *aligned_alloc(size_t alignment, size_t n) {
  note(n);
  return __libc_memalign(alignment, n);
}
void free(void *p) { __libc_free(p); }
}
#endif
