#include "run_command.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char **environ;

namespace pcd8544::test {
namespace {

// What went wrong in the new process before the program took it over: the
// step and errno, sent back through a pipe that exec() closes.
struct ChildError {
  int step, error;
};
const char *const kSteps[] = {"set up its descriptors", "change to its folder",
                              "start the program"};

[[noreturn]] void child_failed(int report, int step) {
  const ChildError e{step, errno};
  ssize_t ignored = write(report, &e, sizeof e);
  (void)ignored;
  _exit(127);
}

void close_fd(int &fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::vector<std::string> environment_of(const Command &command) {
  std::vector<std::string> env;
  if (command.keep_environment) {
    for (char **e = environ; *e; e++) env.emplace_back(*e);
  }
  for (const std::string &setting : command.env) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(env, [&](const std::string &e) { return e.rfind(name, 0) == 0; });
    env.push_back(setting);
  }
  return env;
}

std::vector<char *> pointers(std::vector<std::string> &strings) {
  std::vector<char *> out;
  for (std::string &s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Running::Running(const Command &command)
    : deadline_(std::chrono::steady_clock::now() + command.limit) {
  std::vector<std::string> argv_strings{command.program};
  argv_strings.insert(argv_strings.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_strings = environment_of(command);
  std::vector<char *> argv = pointers(argv_strings), envp = pointers(env_strings);
  const std::string dir = command.dir.string();

  // Every descriptor of ours is close-on-exec; the program gets only what
  // is put on 0, 1 and 2.
  int out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
  int terminal_side = -1, input_side = -1;
  const auto give_up = [&](const std::string &what) {
    const int error = errno;
    for (int fd : {out[0], out[1], err[0], err[1], report[0], report[1], terminal_side, input_side,
                   terminal_})
      if (fd >= 0) close(fd);
    throw std::runtime_error("cannot run " + command.program + ": " + what + ": " +
                             strerror(error));
  };
  if (pipe2(report, O_CLOEXEC) != 0) give_up("pipe");
  if (command.input) {
    // A file rather than a pipe: the program reads it at its own pace, and
    // a program that never reads it costs nothing.
    FILE *file = tmpfile();
    if (!file) give_up("standard input");
    if (fwrite(command.input->data(), 1, command.input->size(), file) != command.input->size() ||
        fflush(file) != 0 || fseek(file, 0, SEEK_SET) != 0) {
      fclose(file);
      give_up("standard input");
    }
    input_side = fcntl(fileno(file), F_DUPFD_CLOEXEC, 3);
    fclose(file);
  } else {
    input_side = open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  if (input_side < 0) give_up("standard input");
  if (command.terminal) {
    winsize size{};
    size.ws_col = command.terminal->cols;
    size.ws_row = command.terminal->rows;
    if (openpty(&terminal_, &terminal_side, nullptr, nullptr, &size) != 0) give_up("openpty");
    fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    fcntl(terminal_side, F_SETFD, FD_CLOEXEC);
  }
  const bool out_on_terminal = command.terminal && command.terminal->stdout_too;
  if (!out_on_terminal && pipe2(out, O_CLOEXEC) != 0) give_up("pipe");
  if (!command.terminal && pipe2(err, O_CLOEXEC) != 0) give_up("pipe");

  pid_ = fork();
  if (pid_ < 0) give_up("fork");
  if (pid_ == 0) {
    if (command.terminal) {
      if (setsid() < 0 || ioctl(terminal_side, TIOCSCTTY, 0) != 0) child_failed(report[1], 0);
      for (int fd : {0, 1, 2})
        if (dup2(terminal_side, fd) < 0) child_failed(report[1], 0);
    }
    if ((!command.terminal || command.input) && dup2(input_side, 0) < 0) child_failed(report[1], 0);
    if (out[1] >= 0 && dup2(out[1], 1) < 0) child_failed(report[1], 0);
    if (err[1] >= 0 && dup2(err[1], 2) < 0) child_failed(report[1], 0);
    if (!dir.empty() && chdir(dir.c_str()) != 0) child_failed(report[1], 1);
    for (int fd : command.closed) close(fd);
    if (command.before_exec) command.before_exec();
    execve(argv[0], argv.data(), envp.data());
    child_failed(report[1], 2);
  }
  close_fd(report[1]);
  close_fd(out[1]);
  close_fd(err[1]);
  close_fd(terminal_side);
  close_fd(input_side);
  out_ = out[0];
  err_ = err[0];

  ChildError e{};
  ssize_t n;
  do {
    n = read(report[0], &e, sizeof e);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof e)) {
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
    close_fd(out_);
    close_fd(err_);
    close_fd(terminal_);
    const std::string where = e.step == 1 ? " " + dir : "";
    throw std::runtime_error("cannot run " + command.program + ": cannot " + kSteps[e.step] +
                             where + ": " + strerror(e.error));
  }
}

Running::~Running() {
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close_fd(out_);
  close_fd(err_);
  close_fd(terminal_);
}

Ended Running::wait() {
  Ended ended;
  if (reaped_) throw std::logic_error("Running::wait() called twice");
  struct Source {
    int *fd;
    std::string *text;
  };
  const Source sources[] = {
      {&out_, &ended.out}, {&err_, &ended.err}, {&terminal_, &ended.terminal}};
  int status = 0;
  // Once it has ended, what is still in the pipes is read up to their end,
  // or for a short while if something it started holds them open.
  std::chrono::steady_clock::time_point drained_by{};
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (!reaped_) {
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        reaped_ = true;
      } else if (done < 0 && errno != EINTR) {
        throw std::runtime_error(std::string("waitpid: ") + strerror(errno));
      } else if (now >= deadline_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        reaped_ = true;
        ended.timed_out = true;
      }
      if (reaped_) drained_by = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    }
    std::vector<pollfd> fds;
    for (const Source &s : sources)
      if (*s.fd >= 0) fds.push_back({*s.fd, POLLIN, 0});
    if (reaped_ && (fds.empty() || std::chrono::steady_clock::now() >= drained_by)) break;
    if (fds.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (poll(fds.data(), fds.size(), reaped_ ? 50 : 5) < 0 && errno != EINTR) {
      throw std::runtime_error(std::string("poll: ") + strerror(errno));
    }
    for (const Source &s : sources) {
      if (*s.fd < 0) continue;
      for (const pollfd &p : fds) {
        if (p.fd != *s.fd || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        const ssize_t n = read(*s.fd, buffer, sizeof buffer);
        if (n > 0) {
          s.text->append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          close_fd(*s.fd);  // the end, or EIO: the terminal's other side is closed
        }
      }
    }
  }
  close_fd(out_);
  close_fd(err_);
  close_fd(terminal_);
  if (WIFEXITED(status)) ended.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  return ended;
}

Ended run_command(const Command &command) { return Running(command).wait(); }

}  // namespace pcd8544::test
