#ifndef ORDER_CONSOLE_TEST_FAULT_PROCESS_H_
#define ORDER_CONSOLE_TEST_FAULT_PROCESS_H_

#include <sys/types.h>

#include <string>
#include <string_view>

// The real program started with its standard streams set up as a fault
// needs them (closed, /dev/full, a broken pipe, ...), a file-size limit, or
// at a pseudo-terminal.

namespace order_console {

/// What one standard stream of the program is.
enum class Stream {
  kPipe,        ///< a pipe to or from the test
  kClosed,      ///< not open at all
  kDevNull,     ///< /dev/null
  kDevFull,     ///< /dev/full: every write fails, disk full
  kBrokenPipe,  ///< a pipe whose other end is already closed
  kDirectory,   ///< a folder, which cannot be read as a stream
};

/// How to start the program.
struct Launch {
  Stream in = Stream::kPipe;
  Stream out = Stream::kPipe;
  Stream err = Stream::kPipe;
  long long file_size_limit = -1;  ///< RLIMIT_FSIZE in bytes; -1: none
  bool terminal = false;           ///< all three streams on a pseudo-terminal
};

/// How a run ended.
struct Ending {
  int status = -1;   ///< exit status, -1 if it did not exit
  int signal = 0;    ///< the signal that ended it, 0 if none
  bool hung = false; ///< it did not end in time and was killed
};

/// One run of a program.
class FaultProcess {
 public:
  FaultProcess(const std::string& exe, const Launch& launch);
  FaultProcess(const FaultProcess&) = delete;
  FaultProcess& operator=(const FaultProcess&) = delete;
  ~FaultProcess();

  pid_t pid() const { return pid_; }
  /// Writes `bytes` to the program's input (pipe or terminal).
  void Send(std::string_view bytes);
  /// Reads output until it holds `text` after what earlier waits found, up to `timeout_ms`.
  bool WaitForOutput(std::string_view text, int timeout_ms = 10000);
  /// Closes the program's input pipe, or the terminal's master side (a hang-up).
  void CloseInput();
  /// Waits up to `timeout_ms` for the end, reading all output; kills a program that hangs.
  Ending Finish(int timeout_ms = 10000);

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  bool Drain(int timeout_ms);

  pid_t pid_ = -1;
  int in_ = -1, out_fd_ = -1, err_fd_ = -1;
  bool terminal_ = false;
  std::string out_, err_;
  size_t searched_ = 0;
};

}  // namespace order_console

#endif  // ORDER_CONSOLE_TEST_FAULT_PROCESS_H_
