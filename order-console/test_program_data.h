#ifndef ORDER_CONSOLE_TEST_PROGRAM_DATA_H_
#define ORDER_CONSOLE_TEST_PROGRAM_DATA_H_

// The real program's data folder for the fault and hold tests (Linux): files
// reset before each test, a small disk mounted on it where the test may, and
// strict checks of the message, the exit status and both files' records.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "order_files.h"
#include "test_process.h"
#include "test_records.h"

namespace order_console {

inline const std::string kRoti = records::DishLine(3, 1);
inline const std::string kOrderInput = "2\n3\n1\n4\n5\n";  // Roti x4, then Complete Order
inline const std::string kAdminView = "1\n1\n4\n";         // the history once, then Exit
/// What kOrderInput leaves in the bill file, and in the order history.
inline const std::string kBill = records::kHeader + records::Entry(kRoti, "4");
inline const std::string kArchive = kBill + records::kSeparator;
/// A bill of an earlier run.
inline const std::string kEarlierBill = records::kHeader + records::Entry(4, 1, "1");

/// What a data file must hold after a run, given what it held before.
enum class After {
  kUnchanged,      ///< as before
  kHeaderAdded,    ///< before, then a bill header
  kOrderAdded,     ///< before, then this run's bill (kBill)
  kOrderArchived,  ///< before, then this run's bill and the separator
  kNotChecked,     ///< not a regular file
};

/// Equal bytes, or where they part, without printing megabytes.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected);

/// A test of the real program on the data folder it was built for.
class ProgramDataTest : public testing::Test {
 protected:
  ProgramDataTest();
  ~ProgramDataTest() override;

  /// Gives both files these bytes.
  void Reset(const std::string& bill, const std::string& history);

  /// Mounts a small tmpfs on the data folder, where the test may mount one.
  bool MountSmallDisk(const char* options);

  /// Checks that the one line on standard error holds `message`, or that
  /// there is none.
  static void ExpectMessage(const std::string& err, const std::string& message);

  /// Checks the file at `path` strictly, and against what it held before.
  static void ExpectRecords(const std::string& path, bool history, const std::string& before,
                            After after);

  /// Starts the program as `launch` says.
  static void Start(ProgramProcess* program, const Launch& launch = {});

  DataPaths paths_;
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace order_console

#endif  // ORDER_CONSOLE_TEST_PROGRAM_DATA_H_
