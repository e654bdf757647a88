#ifndef ORDER_CONSOLE_TEST_CASES_H_
#define ORDER_CONSOLE_TEST_CASES_H_

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "order_files.h"
#include "test_util.h"

namespace order_console {

/// Stands in an expected screen for any run of bytes (a path, a system's reason).
constexpr char kAnyText[] = "\x01";

/// Which data file another order console holds during a run.
enum class HeldFileName { kNone, kBill, kHistory };

/// One whole run of the console: the data files before it, the lines typed,
/// and everything it must leave behind, byte for byte. A file is empty
/// before and after unless the case says otherwise; nullopt: it is missing.
struct ProgramCase {
  std::string name = "";
  std::optional<std::string> bill_before = "";
  std::optional<std::string> history_before = "";
  std::string input = "";   ///< all of standard input
  std::string screen = "";  ///< all of standard output
  std::optional<std::string> bill_after = "";
  std::optional<std::string> history_after = "";
  int status = 0;
  std::string error = "";  ///< a text standard error's one line must hold; empty: no line
  HeldFileName held = HeldFileName::kNone;
};

/// Names a case in test output.
inline void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

/// The cases shared by the in-process tests and the tests of the real binary.
const std::vector<ProgramCase>& ProgramCases();

/// Whether `actual` is `expected`, where one kAnyText in `expected`, if any,
/// stands for any run of bytes.
bool ScreenMatches(const std::string& expected, const std::string& actual);

/// Plays case `c` in the data folder `folder`: gives the files their bytes
/// before the run, holds the file the case names as another console would,
/// has `run` play the case's input, then checks the screen, status, standard
/// error and both files against the case.
void PlayCase(const ProgramCase& c, const DataFolder& folder,
              const std::function<RunResult(const std::string& input)>& run);

/// A screen text of the console, written out independently of the program.
std::string WelcomeScreen();
std::string OrderingScreen();
std::string AdminScreen();
/// Category `n` (1 to 4) up to its dish prompt.
std::string CategoryScreen(int n);
/// The quantity prompt.
std::string QuantityPrompt();

}  // namespace order_console

#endif  // ORDER_CONSOLE_TEST_CASES_H_
