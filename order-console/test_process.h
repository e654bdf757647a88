#ifndef ORDER_CONSOLE_TEST_PROCESS_H_
#define ORDER_CONSOLE_TEST_PROCESS_H_

#include <string>
#include <string_view>

#include "test_util.h"

namespace order_console {

/// What one standard stream of the program is. Windows knows pipes, and a
/// broken pipe as standard output; the rest is POSIX only.
enum class Stream {
  kPipe,        ///< a pipe to or from the test
  kClosed,      ///< not open at all
  kDevNull,     ///< /dev/null
  kDevFull,     ///< /dev/full: every write fails, disk full
  kBrokenPipe,  ///< a pipe nobody reads: every write to it fails
  kDirectory,   ///< a folder, which cannot be read as a stream
};

/// How to start the program.
struct Launch {
  Stream in = Stream::kPipe;
  Stream out = Stream::kPipe;
  Stream err = Stream::kPipe;
  long long file_size_limit = -1;   ///< RLIMIT_FSIZE in bytes; -1: none (POSIX only)
  long long open_files_limit = -1;  ///< RLIMIT_NOFILE, no other descriptor inherited (POSIX only)
  /// Traced from its start, for StopInFileWrite (POSIX only).
  bool traced = false;
  /// All three streams on one pseudo-terminal, raw until the program sets
  /// its mode, the program in a session of its own (POSIX only).
  bool terminal = false;
  /// The program's LC_ALL, whose codeset says whether its screen reads UTF-8 (POSIX only).
  const char* locale = "C.UTF-8";
};

/// How a run of the real program ended, and all it wrote.
struct Ending : RunResult {
  int signal = 0;     ///< the signal that ended it, 0 if none
  bool hung = false;  ///< it did not end in time and was killed
};

/// A real program run as a child of the test. Each platform defines it in a
/// file of its own; every test that runs the built program starts it here.
class ProgramProcess {
 public:
  ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;
  /// Kills the program if it still runs.
  ~ProgramProcess();

  /// Starts `exe` with no arguments, its streams as `launch` says.
  bool Start(const std::string& exe, const Launch& launch, std::string* err);
  /// The system's id of the running program, for signals of the test's own.
  int pid() const;
  /// Writes `bytes` to the program's input; at a terminal, first waits for
  /// the program to set line mode, as a person who waits for the prompt would.
  void Send(std::string_view bytes);
  /// Waits up to `timeout_ms` until the output, after the text last waited
  /// for, holds `text`.
  bool WaitForOutput(std::string_view text, int timeout_ms = 10000);
  /// Closes the program's input pipe, or the terminal's master side: a hang-up.
  void CloseInput();
  /// Ends the program at once, as a power cut or kill -9 would.
  void Kill();
  /// For a traced program: lets it run until it enters its `nth` write() to
  /// a descriptor other than the standard streams, and keeps it stopped
  /// there; false with the reason where it cannot be traced or ended first.
  bool StopInFileWrite(int nth, std::string* err);
  /// Lets a program stopped by StopInFileWrite go on, no longer traced.
  void Release();
  /// Closes an input pipe (a terminal stays open), waits up to `timeout_ms`
  /// for the program to end, killing it if it does not, and returns all it
  /// wrote.
  Ending Finish(int timeout_ms = 30000);

 private:
  struct Impl;
  Impl* impl_;
};

/// StopInFileWrite's reason where this system lets no test trace a program.
inline constexpr char kCannotTraceHere[] = "this system lets no test trace its program";

/// Makes `link` a symbolic link to `target`, or with `symbolic` false a
/// second hard link of it, as someone who may write the data folder could;
/// false with the reason where this system cannot make one.
bool MakeLink(const std::string& target, const std::string& link, bool symbolic, std::string* err);

}  // namespace order_console

#endif  // ORDER_CONSOLE_TEST_PROCESS_H_
