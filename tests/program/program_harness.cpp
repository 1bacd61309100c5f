#include "program_harness.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_command.h"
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

  Command command(PCD8544_PROGRAM_UNDER_TEST);
  command.env = {"PCD8544_TEST_SCRIPT=script", "PCD8544_TEST_TRACE=trace"};
  command.keep_environment = true;
  command.dir = dir;
  command.limit = std::chrono::milliseconds(timeout_ms);
  const Ended ended = run_command(command);

  ProgramRun run;
  run.exit_status = ended.signal ? 128 + ended.signal : ended.exit_status;
  run.timed_out = ended.timed_out;
  run.out = ended.out;
  run.err = ended.err;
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
