// program_harness.h - runs the status program's test build as a process.
#ifndef PCD8544_TESTS_PROGRAM_HARNESS_H
#define PCD8544_TESTS_PROGRAM_HARNESS_H

#include <string>
#include <vector>

namespace pcd8544::test {

struct ProgramRun {
  int exit_status = -1;    // or 128 + signal
  bool timed_out = false;  // killed after the time the run was given
  std::string out;         // standard output, exactly
  std::string err;         // standard error
  std::vector<std::string> trace;

  // The logged calls in order, without their "call " prefix.
  std::vector<std::string> calls() const;
  std::vector<std::string> trace_lines_starting(const std::string &prefix) const;
  // The numbers of the trace lines "NAME N", in order.
  std::vector<long> trace_values(const std::string &name) const;
  // What the panel showed at the end of each cycle, as 48 lines of 84
  // characters, '#' dark and '.' light.
  std::vector<std::string> panels() const;
};

// Runs the program in a fresh scratch directory with the given script (see
// program_fake.cpp for its directives). A run still going after timeout_ms is
// killed and comes back with timed_out set.
ProgramRun run_program(const std::string &script, int timeout_ms = 120000);

// Whether this is a sanitizer build, whose allocator the fake cannot count.
bool sanitized_build();

}  // namespace pcd8544::test

#endif
