#ifndef ORDER_CONSOLE_TEST_PROCESS_H_
#define ORDER_CONSOLE_TEST_PROCESS_H_

#include <string>
#include <string_view>

#include "test_util.h"

namespace order_console {

/// A real program run as a child of the test. Each platform defines it in a
/// file of its own; every test that runs the built program starts it here.
class ProgramProcess {
 public:
  /// What the program's standard input, output and error are.
  enum class Stdio {
    kPipes,         ///< a pipe each, read and written by the test
    kClosedOutput,  ///< pipes, but nobody reads standard output: every write to it fails
    kTerminal,      ///< one pseudo-terminal, raw until the program sets its mode (POSIX only)
  };

  ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;
  /// Kills the program if it still runs.
  ~ProgramProcess();

  /// Starts `exe` with no arguments.
  bool Start(const std::string& exe, Stdio stdio, std::string* err);
  /// Writes `bytes` to the program's input; at a terminal, first waits for
  /// the program to set line mode, as a person who waits for the prompt would.
  void Send(std::string_view bytes);
  /// Waits up to `timeout_ms` until the output, after the text last waited
  /// for, holds `text`.
  bool WaitForOutput(std::string_view text, int timeout_ms);
  /// Ends the program at once, as a power cut or kill -9 would.
  void Kill();
  /// Closes the input (a pipe's, not a terminal's), waits for the program
  /// to end and returns all it wrote.
  RunResult Finish();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace order_console

#endif  // ORDER_CONSOLE_TEST_PROCESS_H_
