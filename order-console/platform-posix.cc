#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace order_console {

const char kPathSeparator = '/';

// The locale's codeset, taken from the environment as the C library takes
// it: for a set-group-ID program it trusts no locale path or file name, and a
// locale it cannot load leaves "C", one byte a character.
bool ScreenReadsUtf8() {
  static const bool utf8 = [] {
    setlocale(LC_CTYPE, "");
    return strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8;
}

namespace {

std::string Reason(int error) { return strerror(error); }

constexpr char kIsALink[] = "is a link";

class PosixConsole : public Console {
 public:
  void Write(std::string_view bytes) override { WriteAll(STDOUT_FILENO, bytes); }

  IoStatus Read(char* buffer, size_t capacity, size_t* count, std::string* err) override {
    SetLineMode();
    for (;;) {
      ssize_t n = read(STDIN_FILENO, buffer, capacity);
      if (n > 0) {
        *count = static_cast<size_t>(n);
        return IoStatus::kOk;
      }
      if (n == 0) return IoStatus::kEnd;
      if (errno == EINTR) continue;
      *err = Reason(errno);
      return IoStatus::kFailed;
    }
  }

  void WriteError(std::string_view line) override {
    WriteAll(STDERR_FILENO, line);
    WriteAll(STDERR_FILENO, "\n");
  }

 private:
  static void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = write(fd, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  // Canonical input with echo and signals, Enter giving a line feed. Set
  // before every read, whatever the mode was; on a pipe or file it fails
  // without effect.
  static void SetLineMode() {
    termios mode;
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
    mode.c_lflag |= ICANON | ECHO | ISIG;
    mode.c_iflag |= ICRNL;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
  }
};

}  // namespace

void SetUpProcess() {
  // A descriptor left closed by whoever started us would be the next file
  // opened: the bill would receive the screens, or be read as answers.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  // A closed output loses the write, and the file-size limit fails the
  // write, instead of ending the program between two records.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

Console& StandardConsole() {
  static PosixConsole console;
  return console;
}

IoStatus HeldFile::Open(const std::string& path, Hold hold, std::string* err) {
  Close();
  // Non-blocking, so a FIFO in the file's place cannot stop the open. A
  // link is never followed: whoever may write the data folder could point
  // one at a file only the user running us may write, root's included.
  int flags = (hold == Hold::kExclusive ? O_RDWR | O_APPEND : O_RDONLY) | O_CLOEXEC | O_NOCTTY |
              O_NONBLOCK | O_NOFOLLOW;
  int fd;
  do {
    fd = open(path.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int error = errno;
    struct stat info;
    // ELOOP also means a loop among the folders above the file.
    if (error == ELOOP && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      *err = kIsALink;
    } else {
      *err = Reason(error);
    }
    return IoStatus::kFailed;
  }
  struct stat info;
  int error = 0;
  if (fstat(fd, &info) != 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode) || info.st_nlink > 1) {
    // A second hard link leads to the same file as any other of its names.
    close(fd);
    *err = S_ISREG(info.st_mode) ? kIsALink : "not a regular file";
    return IoStatus::kFailed;
  } else if (flock(fd, (hold == Hold::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    error = errno;
  }
  if (error != 0) {
    close(fd);
    if (error == EWOULDBLOCK) {
      *err = "in use by another order console";
      return IoStatus::kHeld;
    }
    *err = Reason(error);
    return IoStatus::kFailed;
  }
  handle_ = fd;
  return IoStatus::kOk;
}

IoStatus HeldFile::Size(uint64_t* size, std::string* err) {
  struct stat info;
  if (fstat(static_cast<int>(handle_), &info) != 0) {
    *err = Reason(errno);
    return IoStatus::kFailed;
  }
  *size = static_cast<uint64_t>(info.st_size);
  return IoStatus::kOk;
}

IoStatus HeldFile::Append(std::string_view bytes, std::string* err) {
  int fd = static_cast<int>(handle_);
  // Termination signals wait until the record is whole or taken back.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &before);

  // The hold is exclusive, so the end found here is where the write lands.
  struct stat info;
  int error = fstat(fd, &info) != 0 ? errno : 0;
  bool sized = error == 0;
  for (size_t done = 0; error == 0 && done < bytes.size();) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0) {
      error = ENOSPC;
    } else if (errno != EINTR) {
      error = errno;  // the disk is full, or the file-size limit is reached
    }
  }
  if (error == 0 && fdatasync(fd) != 0) error = errno;
  if (error != 0) {
    while (sized && ftruncate(fd, info.st_size) != 0 && errno == EINTR) {
    }
    *err = Reason(error);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return error == 0 ? IoStatus::kOk : IoStatus::kFailed;
}

IoStatus HeldFile::ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t* count,
                          std::string* err) {
  ssize_t n;
  do {
    n = pread(static_cast<int>(handle_), buffer, capacity, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    *err = Reason(errno);
    return IoStatus::kFailed;
  }
  *count = static_cast<size_t>(n);
  return IoStatus::kOk;
}

bool HeldFile::Unhold() { return flock(static_cast<int>(handle_), LOCK_UN) == 0; }

void HeldFile::Close() {
  if (!is_open()) return;
  close(static_cast<int>(handle_));  // also releases the flock
  handle_ = kClosed;
}

void SleepMilliseconds(int milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

}  // namespace order_console
