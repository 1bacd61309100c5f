// run_command.h - runs a program as a test meets it: its arguments, its
// environment, its working folder, what it finds on its standard descriptors
// (standard input, closed descriptors, a pseudo-terminal), a time limit, and
// back how it ended with what it wrote. A program that cannot be started at
// all is an exception (std::runtime_error), which fails the test there.
#ifndef PCD8544_TESTS_RUN_COMMAND_H
#define PCD8544_TESTS_RUN_COMMAND_H

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pcd8544::test {

// A pseudo-terminal of the given size: the program's controlling terminal,
// its standard input and error, and its standard output unless told not.
struct Terminal {
  unsigned short cols = 80, rows = 24;
  bool stdout_too = true;
};

struct Command {
  explicit Command(std::string program_path, std::vector<std::string> arguments = {})
      : program(std::move(program_path)), args(std::move(arguments)) {}

  std::string program;            // a path, not looked up in PATH
  std::vector<std::string> args;  // after argv[0], which is the program
  // "NAME=value" settings: the program's whole environment, or with
  // keep_environment, put over a copy of the test's own.
  std::vector<std::string> env;
  bool keep_environment = false;
  std::filesystem::path dir;                 // where it runs; empty: where the test does
  std::optional<std::string> input;          // its standard input; without: /dev/null
  std::vector<int> closed;                   // descriptors it starts with closed (1, 2, ...)
  std::optional<Terminal> terminal;          // without: standard output and error captured
  std::chrono::milliseconds limit{300'000};  // still running then: killed (SIGKILL)
  // Called in the new process just before the program replaces it (for a
  // resource limit, say); only what is safe after fork() belongs here.
  std::function<void()> before_exec;
};

struct Ended {
  int exit_status = -1;    // the status it exited with, -1 if a signal ended it
  int signal = 0;          // the signal that ended it, 0 if it exited
  bool timed_out = false;  // killed at the limit (signal is then SIGKILL)
  std::string out, err;    // its standard output and error, as captured
  std::string terminal;    // all it wrote to the pseudo-terminal
};

// A program started and not yet waited for, for a test that acts on it
// while it runs (a signal, a file to appear). Its output is read while
// wait() waits: until then a program blocks after a pipe's worth (64 KiB).
class Running {
 public:
  explicit Running(const Command &command);
  Running(const Running &) = delete;
  Running &operator=(const Running &) = delete;
  ~Running();  // kills and reaps it if wait() was not called

  pid_t pid() const { return pid_; }
  // Until it ends or its time limit (counted from the start) is up.
  Ended wait();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::chrono::steady_clock::time_point deadline_;
  int out_ = -1, err_ = -1, terminal_ = -1;  // our ends
};

// Starts the program and waits for it.
Ended run_command(const Command &command);

}  // namespace pcd8544::test

#endif
