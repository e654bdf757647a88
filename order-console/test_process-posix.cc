#include "test_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

namespace order_console {

namespace {

// Starts `exe` with `in`, `out` and `err` as its standard input, output and
// error. A terminal's slave side given as all three also becomes the
// program's controlling terminal, in a session of its own, as at a login.
pid_t Launch(const std::string& exe, int in, int out, int err, bool terminal) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (terminal) {
    if (login_tty(in) != 0) _exit(127);
  } else if (dup2(in, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0 ||
             dup2(err, STDERR_FILENO) < 0) {
    _exit(127);
  }
  execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// A pseudo-terminal that starts raw: no echo, no line mode, no output
// processing, so the program must set its own line mode, and what is read
// from the master is the exact bytes written and echoed.
bool OpenRawTerminal(int* master, int* slave, std::string* err) {
  termios raw{};
  raw.c_cc[VINTR] = 0x03;   // Ctrl+C
  raw.c_cc[VEOF] = 0x04;    // Ctrl+D
  raw.c_cc[VERASE] = 0x7f;  // Backspace
  raw.c_cc[VKILL] = 0x15;   // Ctrl+U
  raw.c_cc[VMIN] = 1;
  cfmakeraw(&raw);
  winsize size{24, 80, 0, 0};
  if (openpty(master, slave, nullptr, &raw, &size) != 0) {
    *err = std::string("openpty: ") + strerror(errno);
    return false;
  }
  fcntl(*master, F_SETFD, FD_CLOEXEC);
  return true;
}

}  // namespace

struct ProgramProcess::Impl {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
  bool terminal = false;
  size_t searched = 0;  // where the next WaitForOutput looks from
  RunResult result;

  // Moves what the program has written so far into `result`, waiting up to
  // `timeout_ms` for something to arrive. False once both outputs are closed.
  bool Drain(int timeout_ms) {
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    if (out < 0 && err < 0) return false;
    if (poll(fds, 2, timeout_ms) <= 0) return true;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {  // a terminal's master ends with EIO
        close(fds[i].fd);
        (i == 0 ? out : err) = -1;
      }
    }
    return true;
  }

  // Whether the program has put its terminal in line mode with echo. The
  // mode is the slave side's; the master has one of its own.
  bool InLineMode() {
    int slave = open(ptsname(in), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode;
    bool line_mode = slave >= 0 && tcgetattr(slave, &mode) == 0 &&
                     (mode.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) && (mode.c_iflag & ICRNL);
    if (slave >= 0) close(slave);
    return line_mode;
  }

  void CloseInput() {
    if (in >= 0) close(in);
    in = -1;
  }
};

ProgramProcess::ProgramProcess() : impl_(new Impl) {}

ProgramProcess::~ProgramProcess() {
  Kill();
  impl_->CloseInput();
  for (int fd : {impl_->out, impl_->err})
    if (fd >= 0) close(fd);
  delete impl_;
}

bool ProgramProcess::Start(const std::string& exe, Stdio stdio, std::string* err) {
  int child[3];  // the child's ends: standard input, output and error
  if (stdio == Stdio::kTerminal) {
    int master, slave;
    if (!OpenRawTerminal(&master, &slave, err)) return false;
    impl_->terminal = true;
    impl_->in = master;
    impl_->out = fcntl(master, F_DUPFD_CLOEXEC, 0);
    child[0] = child[1] = child[2] = slave;
  } else {
    int in[2], out[2], error[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0) {
      *err = std::string("pipe: ") + strerror(errno);
      return false;
    }
    impl_->in = in[1];
    impl_->out = out[0];
    impl_->err = error[0];
    child[0] = in[0];
    child[1] = out[1];
    child[2] = error[1];
    if (stdio == Stdio::kClosedOutput) {
      close(impl_->out);
      impl_->out = -1;
    }
  }
  impl_->pid = Launch(exe, child[0], child[1], child[2], impl_->terminal);
  int launch_error = errno;
  close(child[0]);
  if (!impl_->terminal) {
    close(child[1]);
    close(child[2]);
  }
  if (impl_->pid < 0) {
    *err = std::string("fork: ") + strerror(launch_error);
    return false;
  }
  return true;
}

void ProgramProcess::Send(std::string_view bytes) {
  for (int tries = 0; impl_->terminal && tries < 500 && !impl_->InLineMode(); ++tries)
    usleep(10000);
  signal(SIGPIPE, SIG_IGN);  // a program that has ended must not end the test
  while (impl_->in >= 0 && !bytes.empty()) {
    ssize_t n = write(impl_->in, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool ProgramProcess::WaitForOutput(std::string_view text, int timeout_ms) {
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    size_t at = impl_->result.out.find(text, impl_->searched);
    if (at != std::string::npos) {
      impl_->searched = at + text.size();
      return true;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= timeout_ms || !impl_->Drain(static_cast<int>(timeout_ms - elapsed))) return false;
  }
}

void ProgramProcess::Kill() {
  if (impl_->pid <= 0) return;
  kill(impl_->pid, SIGKILL);
  waitpid(impl_->pid, nullptr, 0);
  impl_->pid = -1;
}

RunResult ProgramProcess::Finish() {
  if (!impl_->terminal) impl_->CloseInput();
  while (impl_->Drain(-1)) {
  }
  int wait_status = 0;
  if (impl_->pid > 0 && waitpid(impl_->pid, &wait_status, 0) == impl_->pid &&
      WIFEXITED(wait_status))
    impl_->result.status = WEXITSTATUS(wait_status);
  impl_->pid = -1;
  return impl_->result;
}

}  // namespace order_console
