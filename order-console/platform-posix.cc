#include "platform.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <vector>

extern char** environ;

namespace order_console {

const char kFindOtherNames[] = "find / -samefile with this path";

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
constexpr char kInUse[] = "in use by another order console";

// A user's name, or "uid N" when the system has none for the number.
std::string UserName(uid_t uid) {
  passwd entry, *found = nullptr;
  std::vector<char> buffer(16384);
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return "uid " + std::to_string(uid);
}

// All of a small file of the system's, such as one under /proc.
bool ReadSystemFile(const char* path, std::string* text) {
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text->append(buffer, static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

// The number that `text` starts with, in `base`, or false.
template <typename Number>
bool ParseNumber(std::string_view text, int base, Number* number) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *number, base);
  return error == std::errc() && end == text.data() + text.size();
}

// The words of `line` that spaces and tabs separate.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (size_t at = 0; at < line.size();) {
    size_t end = line.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// The real user of process `pid`, from the Uid line of its status.
bool ProcessUser(long pid, uid_t* uid) {
  std::string status;
  if (!ReadSystemFile(("/proc/" + std::to_string(pid) + "/status").c_str(), &status)) return false;
  size_t at = status.find("\nUid:");
  if (at == std::string::npos) return false;
  size_t end = status.find('\n', at + 1);
  std::vector<std::string_view> words =
      Words(std::string_view(status).substr(at + 1, end - at - 1));
  return words.size() >= 2 && ParseNumber(words[1], 10, uid);
}

// Who holds the flock that keeps `hold` out of the file `info` describes, as
// " (user NAME, process PID)"; empty when the system does not say. Lines of
// /proc/locks read "1: FLOCK  ADVISORY  WRITE 1234 fe:01:5678 0 EOF", the
// device in hex; a waiter's line has "->" after the number. The pid is the
// one that took the lock, so it is named only while that process lives.
std::string Holder(const struct stat& info, Hold hold) {
  std::string locks;
  if (!ReadSystemFile("/proc/locks", &locks)) return "";
  std::string_view rest(locks);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::vector<std::string_view> words = Words(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (words.size() < 6 || words[1] != "FLOCK") continue;
    if (hold == Hold::kShared && words[3] != "WRITE") continue;  // readers share
    std::string_view device = words[5];
    size_t colon1 = device.find(':'), colon2 = device.find(':', colon1 + 1);
    unsigned major_number = 0, minor_number = 0;
    ino_t inode = 0;
    long pid = 0;
    uid_t uid = 0;
    if (colon2 == std::string_view::npos ||
        !ParseNumber(device.substr(0, colon1), 16, &major_number) ||
        !ParseNumber(device.substr(colon1 + 1, colon2 - colon1 - 1), 16, &minor_number) ||
        !ParseNumber(device.substr(colon2 + 1), 10, &inode) || !ParseNumber(words[4], 10, &pid))
      continue;
    if (major_number != major(info.st_dev) || minor_number != minor(info.st_dev) ||
        inode != info.st_ino)
      continue;
    if (pid <= 0 || !ProcessUser(pid, &uid)) return "";
    return " (user " + UserName(uid) + ", process " + std::to_string(pid) + ")";
  }
  return "";
}

// Keeps only the variables that choose the locale, which says how the
// screen reads text; a set-ID program trusts nothing else its caller sets.
// A locale named by a path would load data files its caller wrote, so only
// names are kept, which the C library looks up among the system's locales.
void KeepOnlyTheLocale() {
  std::vector<std::string> kept;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view variable(*entry);
    size_t equals = variable.find('=');
    std::string_view name = variable.substr(0, equals);
    if (equals != std::string_view::npos && variable.find('/') == std::string_view::npos &&
        (name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_")))
      kept.emplace_back(variable);
  }
  clearenv();
  for (const std::string& variable : kept) {
    size_t equals = variable.find('=');
    // The first of two alike wins, as getenv() finds it.
    setenv(variable.substr(0, equals).c_str(), variable.c_str() + equals + 1, 0);
  }
}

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
  KeepOnlyTheLocale();
  // A core file or a debugger would show the records to whoever started us.
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  prctl(PR_SET_DUMPABLE, 0);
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
  other_names_ = 0;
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
  // Only the owner a build expects can have made the record: a file of
  // anyone else's, under any name, is not one.
  uid_t owner = owner_ == RecordOwner::kRoot ? 0 : getuid();
  struct stat info;
  int error = 0;
  std::string refused;
  if (fstat(fd, &info) != 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    refused = "not a regular file";
  } else if (info.st_uid != owner) {
    refused = "owned by " + UserName(info.st_uid) + ", not " + UserName(owner);
  } else if (flock(fd, (hold == Hold::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    error = errno;
  }
  if (!refused.empty() || error != 0) {
    close(fd);
    if (error == EWOULDBLOCK) {
      *err = kInUse + Holder(info, hold);
      return IoStatus::kHeld;
    }
    *err = refused.empty() ? Reason(error) : refused;
    return IoStatus::kFailed;
  }
  // A second name of the right owner's file was made by that owner, or
  // before the file was theirs: the restaurant goes on, and is told.
  other_names_ = info.st_nlink - 1;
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
  // Every signal whose default ends the program waits until the record is
  // whole or taken back. The faults a program raises on itself stay open
  // (POSIX leaves them undefined while blocked), and SIGKILL cannot wait. A
  // write() to a regular file copies a page at a time and gives up between
  // pages once the process is being killed, so SIGKILL, or one of those
  // faults sent by kill(), inside the write of a record that crosses a 4 KiB
  // boundary of the file can leave the record's first part behind; a record
  // within one page is written whole or not at all.
  sigset_t ending, before;
  sigfillset(&ending);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&ending, sig);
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
