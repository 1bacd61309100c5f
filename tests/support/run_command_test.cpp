// The run-a-program helper the process tests stand on: what the program
// finds (arguments, environment, folder, standard input, closed descriptors,
// a terminal) and what comes back (status or signal, a time limit kept, the
// output), with /bin/sh as the program.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "run_command.h"
#include "temp_folder.h"

namespace pcd8544::test {
namespace {

Command shell(const std::string &script, const std::function<void(Command &)> &also = {}) {
  Command command("/bin/sh", {"-c", script});
  if (also) also(command);
  return command;
}

TEST(RunCommand, GivesTheProgramWhatItAsksAndBringsBackHowItEnded) {
  TempFolder folder;
  const std::string dir = folder.path().string();
  struct Case {
    const char *name;
    Command command;
    Ended ended;
  };
  const Case cases[] = {
      {"status and both outputs",
       shell("echo out; echo err >&2; exit 3"),
       {3, 0, false, "out\n", "err\n", ""}},
      {"arguments after argv[0]",
       Command("/bin/sh", {"-c", "echo \"$0|$1\"", "zero", "one two"}),
       {0, 0, false, "zero|one two\n", "", ""}},
      {"only the environment given",
       shell("echo \"$A|${HOME-unset}\"",
             [](Command &c) {
               c.env = {"A=1", "A=2"};
             }),
       {0, 0, false, "2|unset\n", "", ""}},
      {"the folder",
       shell("pwd -P", [&](Command &c) { c.dir = dir; }),
       {0, 0, false, std::filesystem::canonical(dir).string() + "\n", "", ""}},
      {"standard input",
       shell("cat", [](Command &c) { c.input = "line\n"; }),
       {0, 0, false, "line\n", "", ""}},
      {"no standard input", shell("cat"), {0, 0, false, "", "", ""}},
      {"a closed descriptor",
       shell("echo lost 2>/dev/null || echo closed >&2", [](Command &c) { c.closed = {1}; }),
       {0, 0, false, "", "closed\n", ""}},
      {"a signal", shell("kill -TERM $$"), {-1, SIGTERM, false, "", "", ""}},
      {"the time limit",
       shell("echo before; exec sleep 30",
             [](Command &c) { c.limit = std::chrono::milliseconds(200); }),
       {-1, SIGKILL, true, "before\n", "", ""}},
      {"a terminal for everything",
       shell("[ -t 0 ] && [ -t 2 ] && stty size && echo e >&2",
             [](Command &c) {
               c.terminal = Terminal{100, 30};
             }),
       {0, 0, false, "", "", "30 100\r\ne\r\n"}},
      {"standard output kept off the terminal",
       shell("[ -t 1 ] || echo piped; [ -t 2 ] && echo terminal >&2",
             [](Command &c) {
               c.terminal = Terminal{80, 24, false};
             }),
       {0, 0, false, "piped\n", "", "terminal\r\n"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Ended e = run_command(c.command);
    EXPECT_EQ(e.exit_status, c.ended.exit_status);
    EXPECT_EQ(e.signal, c.ended.signal);
    EXPECT_EQ(e.timed_out, c.ended.timed_out);
    EXPECT_EQ(e.out, c.ended.out);
    EXPECT_EQ(e.err, c.ended.err);
    EXPECT_EQ(e.terminal, c.ended.terminal);
  }
}

TEST(RunCommand, KeepsTheTestsEnvironmentWhenAsked) {
  setenv("PCD8544_RUN_COMMAND_TEST", "kept", 1);
  const Ended e = run_command(shell("echo $PCD8544_RUN_COMMAND_TEST $B", [](Command &c) {
    c.env = {"B=added"};
    c.keep_environment = true;
  }));
  unsetenv("PCD8544_RUN_COMMAND_TEST");
  EXPECT_EQ(e.out, "kept added\n");
}

TEST(RunCommand, AProgramThatCannotStartIsAnException) {
  TempFolder folder;
  const std::string missing = folder.path("missing");
  const auto failure = [](const Command &command) -> std::string {
    try {
      run_command(command);
    } catch (const std::runtime_error &e) {
      return e.what();
    }
    return "no exception";
  };
  EXPECT_EQ(failure(Command(missing)),
            "cannot run " + missing + ": cannot start the program: No such file or directory");
  Command elsewhere("/bin/true");
  elsewhere.dir = missing;
  EXPECT_EQ(failure(elsewhere), "cannot run /bin/true: cannot change to its folder " + missing +
                                    ": No such file or directory");
}

TEST(RunCommand, ARunningProgramCanBeSignalledAndIsKilledIfNotWaitedFor) {
  TempFolder folder;
  pid_t left = -1;
  {
    Running running(
        shell("echo started; : >ready; exec sleep 30", [&](Command &c) { c.dir = folder.path(); }));
    for (int i = 0; i < 1000 && !std::filesystem::exists(folder.path("ready")); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(kill(running.pid(), SIGHUP), 0);
    const Ended e = running.wait();
    EXPECT_EQ(e.signal, SIGHUP);
    EXPECT_EQ(e.out, "started\n");
    EXPECT_FALSE(e.timed_out);
  }
  {
    Running forgotten(shell("exec sleep 30"));
    left = forgotten.pid();
  }
  EXPECT_NE(kill(left, 0), 0) << "still there after its Running was gone";
}

}  // namespace
}  // namespace pcd8544::test
