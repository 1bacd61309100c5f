// heap_count.h - counts the heap allocations a test program makes.
//
// Linking heap_count.cpp replaces glibc's malloc, calloc, realloc,
// posix_memalign, aligned_alloc and free with ones that forward to glibc's
// own and, between start() and stop(), count each allocation and the bytes
// it asked for. free is a plain forward. Calls made while a Pause is alive
// (a test fake's own work) are not counted.
//
// The sanitizers bring their own allocator; there the replacements are left
// out and available() is false (the counts then stay at zero).
#pragma once

#include <stdint.h>

namespace heap_count {

bool available();

// Zeroes the counts and counts from now on.
void start();
// Stops counting; the counts stay as they are.
void stop();
// Zeroes the counts; counting goes on if it was on.
void reset();
bool counting();

uint64_t allocations();
uint64_t bytes();

// Calls between pause() and resume() are not counted; pairs nest.
void pause();
void resume();

struct Pause {
  Pause() { pause(); }
  ~Pause() { resume(); }
  Pause(const Pause &) = delete;
  Pause &operator=(const Pause &) = delete;
};

}  // namespace heap_count
