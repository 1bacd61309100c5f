#include "program_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "temp_folder.h"

#ifndef PCD8544_PROGRAM_UNDER_TEST
#error "the build names the program's test binary"
#endif

namespace pcd8544::test {
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::vector<std::string> ProgramRun::calls() const {
  std::vector<std::string> out;
  for (const auto &line : trace) {
    if (line.rfind("call ", 0) == 0) out.push_back(line.substr(5));
  }
  return out;
}

std::vector<std::string> ProgramRun::trace_lines_starting(const std::string &prefix) const {
  std::vector<std::string> out;
  for (const auto &line : trace) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

std::vector<long> ProgramRun::trace_values(const std::string &name) const {
  std::vector<long> out;
  for (const auto &line : trace_lines_starting(name + " ")) {
    out.push_back(std::stol(line.substr(name.size() + 1)));
  }
  return out;
}

std::vector<std::string> ProgramRun::panels() const {
  std::vector<std::string> out;
  std::string current;
  for (const auto &line : trace) {
    if (line.rfind("| ", 0) == 0) {
      current += line.substr(2) + "\n";
    } else if (line.rfind("end of cycle", 0) == 0) {
      out.push_back(current);
      current.clear();
    }
  }
  return out;
}

ProgramRun run_program(const std::string &script, int timeout_ms) {
  const TempFolder folder;
  const fs::path &dir = folder.path();
  { std::ofstream(dir / "script") << script; }

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(98);
    const int out = open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(98);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("PCD8544_TEST_SCRIPT", "script", 1);
    setenv("PCD8544_TEST_TRACE", "trace", 1);
    execl(PCD8544_PROGRAM_UNDER_TEST, PCD8544_PROGRAM_UNDER_TEST, static_cast<char *>(nullptr));
    _exit(97);
  }
  ProgramRun run;
  int status = 0;
  for (int waited_ms = 0;; waited_ms += 5) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) throw std::runtime_error("waitpid failed");
    if (waited_ms >= timeout_ms) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.timed_out = true;
      break;
    }
    usleep(5000);
  }

  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = slurp(dir / "stdout");
  run.err = slurp(dir / "stderr");
  std::istringstream trace(slurp(dir / "trace"));
  for (std::string line; std::getline(trace, line);) run.trace.push_back(line);
  return run;
}

bool sanitized_build() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

}  // namespace pcd8544::test
