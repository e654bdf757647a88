/*
 * Runs a program under test as a child process with the standard streams the fault tests ask for.
 * Each stream is either a pipe back to the test or closed, /dev/null, /dev/full, a pipe with no
 * reader, or a directory; otherwise all three share one pseudo-terminal. The program's file size
 * may also be limited. Send feeds input, WaitForOutput and Drain collect output into out_ and
 * err_, CloseInput ends input, and Finish waits within a deadline and reports how the program
 * ended. The destructor kills and reaps a child that Finish did not reap.
 */
#include "test_fault_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace order_console {

namespace {

// In the child: makes `fd` what `stream` says; `pipe_end` is its end of the
// pipe for kPipe.
void SetUp(int fd, Stream stream, int pipe_end) {
  int opened = -1;
  switch (stream) {
    case Stream::kPipe:
      // The pipe ends are close-on-exec, but the copy dup2 makes is not, so of this pipe only the
      // standard descriptor survives exec.
      dup2(pipe_end, fd);
      return;
    case Stream::kClosed:
      close(fd);
      return;
    case Stream::kDevNull:
      opened = open("/dev/null", O_RDWR);
      break;
    case Stream::kDevFull:
      opened = open("/dev/full", O_RDWR);
      break;
    // Writes here fail with EPIPE because the read end is closed. SIGPIPE is ignored in the parent
    // before the fork, and that stays in force across exec.
    case Stream::kBrokenPipe: {
      int ends[2];
      if (pipe(ends) != 0) _exit(126);
      close(ends[0]);
      opened = ends[1];
      break;
    }
    case Stream::kDirectory:
      opened = open("/", O_RDONLY | O_DIRECTORY);
      break;
  }
  // Exit status 126 marks a stream that could not be set up, and 127 below marks a program that
  // could not be started.
  if (opened < 0 || dup2(opened, fd) < 0) _exit(126);
  // If open returned fd itself, which happens when fd was free, closing it here would undo the
  // setup.
  if (opened != fd) close(opened);
}

}  // namespace

FaultProcess::FaultProcess(const std::string& exe, const Launch& launch)
    : terminal_(launch.terminal) {
  signal(SIGPIPE, SIG_IGN);  // a program that has ended must not end the test
  if (terminal_) {
    termios raw{};
    // In raw mode the terminal neither echoes input nor changes line ends in output, so the screen
    // holds exactly the bytes the program wrote.
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    winsize size{24, 80, 0, 0};
    pid_ = forkpty(&in_, nullptr, &raw, &size);
    if (pid_ == 0) {
      if (launch.file_size_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(launch.file_size_limit),
                     static_cast<rlim_t>(launch.file_size_limit)};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The master side is used through two descriptors: in_ for writing and out_fd_ for reading.
    // Standard error goes to the same terminal, so it reaches out_ together with standard output.
    out_fd_ = in_ >= 0 ? dup(in_) : -1;
    return;
  }
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    return;
  pid_ = fork();
  if (pid_ == 0) {
    SetUp(STDIN_FILENO, launch.in, in[0]);
    SetUp(STDOUT_FILENO, launch.out, out[1]);
    SetUp(STDERR_FILENO, launch.err, err[1]);
    if (launch.file_size_limit >= 0) {
      rlimit limit{static_cast<rlim_t>(launch.file_size_limit),
                   static_cast<rlim_t>(launch.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent closes the child's ends so that its reads see end of file once the child is gone.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  in_ = in[1];
  out_fd_ = out[0];
  err_fd_ = err[0];
}

FaultProcess::~FaultProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {in_, out_fd_, err_fd_})
    if (fd >= 0) close(fd);
}

void FaultProcess::Send(std::string_view bytes) {
  while (!bytes.empty() && in_ >= 0) {
    ssize_t n = write(in_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool FaultProcess::Drain(int timeout_ms) {
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  // A timeout or a failed poll still returns true, because the streams are open and may give more
  // later.
  if (poll(fds, 2, timeout_ms) <= 0) return true;
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[65536];
    ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      (i == 0 ? out_ : err_).append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {  // a terminal gives EIO once the program is gone
      close(fds[i].fd);
      (i == 0 ? out_fd_ : err_fd_) = -1;
    }
  }
  return true;
}

bool FaultProcess::WaitForOutput(std::string_view text, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // searched_ moves past each match, so waiting twice for the same text needs two occurrences.
    // In "A>B>", waiting for ">" twice matches at 1 and then at 3.
    size_t at = out_.find(text, searched_);
    if (at != std::string::npos) {
      searched_ = at + text.size();
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || !Drain(static_cast<int>(left))) return false;
  }
}

void FaultProcess::CloseInput() {
  if (terminal_) {
    // Closing every descriptor of the master side hangs the terminal up.
    if (out_fd_ >= 0) close(out_fd_);
    out_fd_ = -1;
  }
  if (in_ >= 0) close(in_);
  in_ = -1;
}

Ending FaultProcess::Finish(int timeout_ms) {
  Ending ending;
  // With pipes the program sees end of input here. A terminal is left open, because CloseInput
  // would hang it up.
  if (!terminal_) CloseInput();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int wait_status = 0;
  for (;;) {
    pid_t done = waitpid(pid_, &wait_status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ending.hung = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &wait_status, 0);
      break;
    }
    // Reading while waiting lets a program that is blocked on a full pipe carry on. Once both
    // streams are closed, the loop just sleeps 20 ms.
    if (!Drain(20)) usleep(20000);
  }
  // The child has been reaped, so the destructor will not kill and wait for it again.
  pid_ = -1;
  while (Drain(0) && (out_fd_ >= 0 || err_fd_ >= 0)) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(fds, 2, 0) <= 0) break;  // a grandchild would keep a pipe open
  }
  if (WIFEXITED(wait_status)) ending.status = WEXITSTATUS(wait_status);
  // A SIGKILL sent at the deadline is reported as hung, not as a signal.
  if (WIFSIGNALED(wait_status) && !ending.hung) ending.signal = WTERMSIG(wait_status);
  return ending;
}

}  // namespace order_console
