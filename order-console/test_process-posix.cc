#include "test_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <vector>

namespace order_console {

namespace {

// The exit status of a child that may not be traced here.
constexpr int kCannotTrace = 125;

// A number as ptrace() takes it, in a pointer's place.
void* Word(size_t number) { return reinterpret_cast<void*>(number); }

// In the child: makes `fd` what `stream` says; `pipe_end` is its end of the
// test's pipe for kPipe. Only calls that are safe after fork.
bool SetUpStream(int fd, Stream stream, int pipe_end) {
  int opened = -1;
  switch (stream) {
    case Stream::kPipe:
      return dup2(pipe_end, fd) == fd;
    case Stream::kClosed:
      close(fd);
      return true;
    case Stream::kDevNull:
      opened = open("/dev/null", O_RDWR);
      break;
    case Stream::kDevFull:
      opened = open("/dev/full", O_RDWR);
      break;
    case Stream::kBrokenPipe: {
      int ends[2];
      if (pipe(ends) != 0) return false;
      close(ends[0]);
      opened = ends[1];
      break;
    }
    case Stream::kDirectory:
      opened = open("/", O_RDONLY | O_DIRECTORY);
      break;
  }
  if (opened < 0 || dup2(opened, fd) != fd) return false;
  if (opened != fd) close(opened);
  return true;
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

// Starts `exe` with the streams `launch` asks for; `child` holds the child's
// ends of the test's pipes, or the terminal's slave side three times. A
// terminal becomes the program's controlling terminal, as at a login.
pid_t Spawn(const std::string& exe, const Launch& launch, const int child[3]) {
  // The test's environment with the launch's locale, made before the fork.
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (strncmp(*entry, "LC_ALL=", 7) != 0) variables.emplace_back(*entry);
  variables.push_back(std::string("LC_ALL=") + launch.locale);
  std::vector<char*> environment;
  for (std::string& variable : variables) environment.push_back(variable.data());
  environment.push_back(nullptr);
  // A cross build's program runs through the emulator that runs the test.
  const char* emulator = PROGRAM_EMULATOR;
  std::vector<char*> arguments;
  if (*emulator != '\0') arguments.push_back(const_cast<char*>(emulator));
  arguments.push_back(const_cast<char*>(exe.c_str()));
  arguments.push_back(nullptr);

  pid_t pid = fork();
  if (pid != 0) return pid;
  if (launch.terminal) {
    if (login_tty(child[0]) != 0) _exit(127);
  } else if (!SetUpStream(STDIN_FILENO, launch.in, child[0]) ||
             !SetUpStream(STDOUT_FILENO, launch.out, child[1]) ||
             !SetUpStream(STDERR_FILENO, launch.err, child[2])) {
    _exit(126);
  }
  if (launch.file_size_limit >= 0) {
    rlim_t bytes = static_cast<rlim_t>(launch.file_size_limit);
    rlimit limit{bytes, bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
  }
  if (launch.open_files_limit >= 0) {
    // What the test run inherited would count against the limit.
    close_range(STDERR_FILENO + 1, ~0U, 0);
    rlim_t count = static_cast<rlim_t>(launch.open_files_limit);
    rlimit limit{count, count};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
  }
  if (launch.traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kCannotTrace);
  execve(arguments[0], arguments.data(), environment.data());
  _exit(127);
}

}  // namespace

struct ProgramProcess::Impl {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
  bool terminal = false;
  bool waited = false;  // whether wait_status holds how the program ended
  int wait_status = 0;
  size_t searched = 0;  // where the next WaitForOutput looks from
  bool traced = false;  // stopped at each system call until Release()
  bool trace_set = false;
  Ending ending;

  // Moves what the program has written so far into `ending`, waiting up to
  // `timeout_ms` for something to arrive. False once both outputs are closed.
  bool Drain(int timeout_ms) {
    if (out < 0 && err < 0) return false;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    if (poll(fds, 2, timeout_ms) <= 0) return true;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? ending.out : ending.err).append(buffer, static_cast<size_t>(n));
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

  // Reaps the program, killing it first when `kill_it`.
  void Reap(bool kill_it) {
    if (pid <= 0) return;
    if (kill_it) kill(pid, SIGKILL);
    waited = waitpid(pid, &wait_status, 0) == pid;
    pid = -1;
  }
};

ProgramProcess::ProgramProcess() : impl_(new Impl) {}

ProgramProcess::~ProgramProcess() {
  Kill();
  CloseInput();
  for (int fd : {impl_->out, impl_->err})
    if (fd >= 0) close(fd);
  delete impl_;
}

bool ProgramProcess::Start(const std::string& exe, const Launch& launch, std::string* err) {
  signal(SIGPIPE, SIG_IGN);     // a program that has ended must not end the test
  int child[3] = {-1, -1, -1};  // the child's ends: standard input, output and error
  impl_->terminal = launch.terminal;
  impl_->traced = launch.traced;
  if (launch.terminal) {
    int master, slave;
    if (!OpenRawTerminal(&master, &slave, err)) return false;
    impl_->in = master;
    impl_->out = fcntl(master, F_DUPFD_CLOEXEC, 0);
    child[0] = child[1] = child[2] = slave;
  } else {
    int ends[3][2];
    for (int i = 0; i < 3; ++i) {
      if (pipe2(ends[i], O_CLOEXEC) != 0) {
        *err = std::string("pipe: ") + strerror(errno);
        return false;
      }
      child[i] = ends[i][i == 0 ? 0 : 1];
    }
    impl_->in = ends[0][1];
    impl_->out = ends[1][0];
    impl_->err = ends[2][0];
  }
  impl_->pid = Spawn(exe, launch, child);
  int spawn_error = errno;
  close(child[0]);
  if (!launch.terminal) {
    close(child[1]);
    close(child[2]);
  }
  if (impl_->pid < 0) {
    *err = std::string("fork: ") + strerror(spawn_error);
    return false;
  }
  return true;
}

int ProgramProcess::pid() const { return impl_->pid; }

void ProgramProcess::Send(std::string_view bytes) {
  for (int tries = 0; impl_->terminal && impl_->in >= 0 && tries < 500 && !impl_->InLineMode();
       ++tries)
    usleep(10000);
  while (impl_->in >= 0 && !bytes.empty()) {
    ssize_t n = write(impl_->in, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool ProgramProcess::WaitForOutput(std::string_view text, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    size_t at = impl_->ending.out.find(text, impl_->searched);
    if (at != std::string::npos) {
      impl_->searched = at + text.size();
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || !impl_->Drain(static_cast<int>(left.count()))) return false;
  }
}

void ProgramProcess::CloseInput() {
  // Closing every descriptor of the master side hangs the terminal up.
  if (impl_->terminal && impl_->out >= 0) {
    close(impl_->out);
    impl_->out = -1;
  }
  if (impl_->in >= 0) close(impl_->in);
  impl_->in = -1;
}

void ProgramProcess::Kill() { impl_->Reap(true); }

bool ProgramProcess::StopInFileWrite(int nth, std::string* err) {
  if (!impl_->traced || impl_->pid <= 0) {
    *err = "not a traced program";
    return false;
  }
  for (int seen = 0;;) {
    int status;
    if (waitpid(impl_->pid, &status, 0) != impl_->pid) {
      *err = std::string("waitpid: ") + strerror(errno);
      return false;
    }
    if (!WIFSTOPPED(status)) {
      impl_->wait_status = status;
      impl_->waited = true;
      impl_->pid = -1;
      impl_->traced = false;
      bool refused = !impl_->trace_set && WIFEXITED(status) && WEXITSTATUS(status) == kCannotTrace;
      *err = refused ? kCannotTraceHere : "the program ended first";
      return false;
    }
    int pass = 0;  // a signal meant for the program
    int sig = WSTOPSIG(status);
    if (!impl_->trace_set && sig == SIGTRAP) {  // the exec
      ptrace(PTRACE_SETOPTIONS, impl_->pid, nullptr,
             Word(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
      impl_->trace_set = true;
    } else if (sig == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info call{};
      if (ptrace(PTRACE_GET_SYSCALL_INFO, impl_->pid, Word(sizeof call), &call) > 0 &&
          call.op == PTRACE_SYSCALL_INFO_ENTRY && call.entry.nr == SYS_write &&
          call.entry.args[0] > STDERR_FILENO && ++seen == nth)
        return true;
    } else {
      pass = sig;
    }
    ptrace(PTRACE_SYSCALL, impl_->pid, nullptr, Word(static_cast<size_t>(pass)));
  }
}

void ProgramProcess::Release() {
  if (!impl_->traced || impl_->pid <= 0) return;
  ptrace(PTRACE_DETACH, impl_->pid, nullptr, nullptr);
  impl_->traced = false;
}

Ending ProgramProcess::Finish(int timeout_ms) {
  Release();  // a test that stopped early leaves its program stopped
  if (!impl_->terminal) CloseInput();
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (impl_->pid > 0) {
    if (waitpid(impl_->pid, &impl_->wait_status, WNOHANG) == impl_->pid) {
      impl_->waited = true;
      impl_->pid = -1;
    } else if (Clock::now() > deadline) {
      impl_->ending.hung = true;
      impl_->Reap(true);
    } else if (!impl_->Drain(20)) {
      usleep(20000);
    }
  }
  // What is left in the pipes; a grandchild could keep one open, so this
  // stops at the first moment nothing is ready.
  for (;;) {
    pollfd fds[2] = {{impl_->out, POLLIN, 0}, {impl_->err, POLLIN, 0}};
    if ((impl_->out < 0 && impl_->err < 0) || poll(fds, 2, 0) <= 0) break;
    impl_->Drain(0);
  }
  int status = impl_->wait_status;
  if (impl_->waited && WIFEXITED(status)) impl_->ending.status = WEXITSTATUS(status);
  if (impl_->waited && WIFSIGNALED(status) && !impl_->ending.hung)
    impl_->ending.signal = WTERMSIG(status);
  return impl_->ending;
}

bool MakeLink(const std::string& target, const std::string& link, bool symbolic, std::string* err) {
  if ((symbolic ? symlink(target.c_str(), link.c_str()) : ::link(target.c_str(), link.c_str())) ==
      0)
    return true;
  *err = std::string(symbolic ? "symlink" : "link") + " failed: " + strerror(errno);
  return false;
}

}  // namespace order_console
