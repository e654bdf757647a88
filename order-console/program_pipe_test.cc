// Runs the real order-console binary on the data folder it was built for,
// its standard input, output and error on pipes.

#include <gtest/gtest.h>

#include <filesystem>

#include "test_cases.h"
#include "test_process.h"
#include "test_records.h"
#include "test_util.h"

namespace order_console {
namespace {

// Runs the program with `input` as all of its standard input.
RunResult RunThroughPipes(const std::string& input) {
  ProgramProcess program;
  std::string err;
  EXPECT_TRUE(program.Start(ORDER_CONSOLE_EXE, {}, &err)) << err;
  program.Send(input);
  return program.Finish();
}

class ProgramCaseTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramCaseTest, RunsThroughAPipe) {
  PlayCase(GetParam(), DataFolder(ORDER_CONSOLE_TEST_BASE_DIR), RunThroughPipes);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramCaseTest, testing::ValuesIn(ProgramCases()),
                         [](const auto& run) { return run.param.name; });

TEST(ProgramTest, SecondConsoleIsRefusedWhileTheFirstHoldsTheBill) {
  DataFolder folder(ORDER_CONSOLE_TEST_BASE_DIR);
  ProgramProcess first;
  std::string err;
  ASSERT_TRUE(first.Start(ORDER_CONSOLE_EXE, {}, &err)) << err;
  ASSERT_TRUE(first.WaitForOutput("Enter Your Option(1-2) >"));

  RunResult second = RunThroughPipes("2\n1\n1\n1\n5\n");
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("bill.txt: in use by another order console"), std::string::npos)
      << second.err;
  // Where the system can tell who holds it, that is the first console.
  if (second.err.find("console (") != std::string::npos) {
    EXPECT_NE(second.err.find("process " + std::to_string(first.pid()) + ")"), std::string::npos)
        << second.err;
  }

  // The first console takes its order as usual, and releases the bill file
  // on completion. The bill then holds its order alone: the second console
  // wrote nothing (the held file itself cannot be read on every system).
  first.Send("2\n1\n2\n3\n5\n");
  RunResult done = first.Finish();
  EXPECT_EQ(done.status, 0) << done.err;
  std::string bill = records::kHeader + records::Entry(1, 2, "3");
  EXPECT_EQ(ReadFileBytes(folder.paths().bill), bill);
  EXPECT_EQ(ReadFileBytes(folder.paths().history), bill + records::kSeparator);
  EXPECT_EQ(RunThroughPipes("1\n1\n4\n").status, 0);
}

// Standard output is a pipe whose reader has gone: every screen is lost, but
// the order is still taken and archived and the run ends normally.
TEST(ProgramTest, ClosedOutputLosesScreensButNotTheOrder) {
  DataFolder folder(ORDER_CONSOLE_TEST_BASE_DIR);
  ProgramProcess program;
  std::string err;
  ASSERT_TRUE(program.Start(ORDER_CONSOLE_EXE, {.out = Stream::kBrokenPipe}, &err)) << err;
  program.Send("2\n3\n1\n4\n5\n");
  RunResult result = program.Finish();
  EXPECT_EQ(result.status, 0) << "a status of -1 is an end by a signal";
  std::string bill = records::kHeader + records::Entry(3, 1, "4");
  EXPECT_EQ(ReadFileBytes(folder.paths().history), bill + records::kSeparator);
}

// A data file that is a symbolic link, as whoever may change the data folder
// could plant one. A second hard link is no link: it opens, with a note
// (program_fault_test.cc on Linux, platform-win32_test.cc on Windows).
struct LinkedFile {
  std::string name = "";
  bool history = false;  ///< the order history is the link, else the bill file
  bool symbolic = false;
  std::string input = "";
  bool in_view = false;         ///< the admin's history view meets it, which goes on
  std::string bill_after = "";  ///< when the bill file is not the link
};

void PrintTo(const LinkedFile& c, std::ostream* os) { *os << c.name; }

class LinkedFileTest : public testing::TestWithParam<LinkedFile> {};

// Each open refuses the link before anything is written or held, so the
// file it leads to keeps its bytes and mode. The bill is read back through
// the handle opened at the start.
TEST_P(LinkedFileTest, IsRefusedAndItsTargetKept) {
  namespace fs = std::filesystem;
  const LinkedFile& c = GetParam();
  DataFolder folder(ORDER_CONSOLE_TEST_BASE_DIR);
  const std::string& link = c.history ? folder.paths().history : folder.paths().bill;
  const std::string target = (fs::path(ORDER_CONSOLE_TEST_BASE_DIR) / "link-target").string();
  const std::string kept = "a file of someone else's\n";
  WriteFileBytes(target, kept);
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::perms mode = fs::status(target).permissions();
  fs::remove(link);
  std::string err;
  bool made = MakeLink(target, link, c.symbolic, &err);

  RunResult result;
  if (made) result = RunThroughPipes(c.input);
  // Never left for a later test to write through.
  fs::remove(link);
  WriteFileBytes(link, "");
  if (!made) GTEST_SKIP() << err;

  const std::string said = link + ": is a link";
  if (c.in_view) {
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("\r\nThe order history cannot be read: " + said + AdminScreen()),
              std::string::npos)
        << result.out;
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "order-console: " + said + "\n");
  }
  EXPECT_EQ(ReadFileBytes(target), kept);
  EXPECT_EQ(fs::status(target).permissions(), mode);
  if (c.history) {
    EXPECT_EQ(ReadFileBytes(folder.paths().bill), c.bill_after);
  }
  fs::remove(target);
}

const std::string kRotiOrder = "2\n3\n1\n4\n5\n";
const std::string kRotiBill = records::kHeader + records::Entry(3, 1, "4");

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Links, LinkedFileTest,
    testing::Values(
        LinkedFile{.name = "BillSymbolic", .symbolic = true, .input = kRotiOrder},
        LinkedFile{.name = "HistorySymbolicAtCompletion", .history = true, .symbolic = true,
                   .input = kRotiOrder, .bill_after = kRotiBill},
        LinkedFile{.name = "HistorySymbolicInTheView", .history = true, .symbolic = true,
                   .input = "1\n1\n4\n", .in_view = true}),
    [](const auto& run) { return run.param.name; });

// clang-format on

}  // namespace
}  // namespace order_console
