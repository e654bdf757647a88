/*
 * Test helpers for the real program on its data folder. SameBytes compares file bytes briefly. The
 * fixture creates the folder and starts both files empty, may mount a tmpfs on the folder
 * (unmounted when the fixture ends), checks the single error line, and checks each file both by
 * parsing and by exact bytes.
 */
#include "test_program_data.h"

#include <sys/mount.h>

#include <optional>
#include <vector>

#include "test_records.h"
#include "test_util.h"

namespace order_console {

namespace fs = std::filesystem;

// `at` is the first differing byte, or the shorter length when one is a prefix. Example: a
// difference at byte 100 shows bytes 60 to 139 of each side.
testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  auto near = [at](const std::string& s) {
    size_t from = at < 40 ? 0 : at - 40;
    return testing::PrintToString(s.substr(from, 80));
  };
  return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                     << " were expected; they part at byte " << at << ":\n  "
                                     << near(actual) << "\nwhere expected\n  " << near(expected);
}

ProgramDataTest::ProgramDataTest()
    : paths_(ORDER_CONSOLE_TEST_BASE_DIR), folder_(fs::path(paths_.bill).parent_path()) {
  fs::create_directories(folder_);
  Reset("", "");
}

ProgramDataTest::~ProgramDataTest() {
  // MNT_DETACH unmounts even while the program still has files open there.
  if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

void ProgramDataTest::Reset(const std::string& bill, const std::string& history) {
  // Removing first replaces a link or other non-regular file left by a test instead of writing
  // through it.
  for (const std::string& path : {paths_.bill, paths_.history}) fs::remove(path);
  WriteFileBytes(paths_.bill, bill);
  WriteFileBytes(paths_.history, history);
}

bool ProgramDataTest::MountSmallDisk(const char* options) {
  if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options) != 0) return false;
  mounted_ = true;
  return true;
}

void ProgramDataTest::ExpectMessage(const std::string& err, const std::string& message) {
  if (message.empty()) {
    EXPECT_EQ(err, "");
    return;
  }
  // Example that passes: "order-console: disk full\n", with the prefix at 0 and the only newline
  // last.
  EXPECT_EQ(err.rfind("order-console: ", 0), 0u) << err;
  EXPECT_NE(err.find(message), std::string::npos) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

void ProgramDataTest::ExpectRecords(const std::string& path, bool history,
                                    const std::string& before, After after) {
  if (after == After::kNotChecked) return;
  std::optional<std::string> bytes = ReadFileBytes(path);
  ASSERT_TRUE(bytes) << path;
  std::vector<RecordBill> bills;
  std::string err;
  // Parsing checks the structure; the byte comparison below then checks the exact content.
  EXPECT_TRUE(history ? ParseHistoryFile(*bytes, &bills, &err)
                      : ParseBillFile(*bytes, &bills, &err))
      << path << ": " << err;
  std::string expected = before;
  if (after == After::kHeaderAdded) expected += records::kHeader;
  if (after == After::kOrderAdded) expected += kBill;
  if (after == After::kOrderArchived) expected += history ? kArchive : kBill;
  EXPECT_TRUE(SameBytes(*bytes, expected)) << path;
}

void ProgramDataTest::Start(ProgramProcess* program, const Launch& launch) {
  std::string err;
  // A failed start is reported without ending the test.
  EXPECT_TRUE(program->Start(ORDER_CONSOLE_EXE, launch, &err)) << err;
}

}  // namespace order_console
