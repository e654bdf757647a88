// Runs the real order-console binary on the data folder it was built for,
// its standard input, output and error on pipes.

#include <gtest/gtest.h>

#include "order_files.h"
#include "test_cases.h"
#include "test_process.h"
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

  // The first console takes its order as usual, and releases the bill file
  // on completion. The bill then holds its order alone: the second console
  // wrote nothing (the held file itself cannot be read on every system).
  first.Send("2\n1\n2\n3\n5\n");
  RunResult done = first.Finish();
  EXPECT_EQ(done.status, 0) << done.err;
  std::string bill = std::string(kBillHeader) + BillEntry("\r\n|  Paneer Tikka          |", "3");
  EXPECT_EQ(ReadFileBytes(folder.paths().bill), bill);
  EXPECT_EQ(ReadFileBytes(folder.paths().history), bill + std::string(kHistorySeparator));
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
  std::string bill = std::string(kBillHeader) + BillEntry("\r\n|  Roti                  |", "4");
  EXPECT_EQ(ReadFileBytes(folder.paths().history), bill + std::string(kHistorySeparator));
}

}  // namespace
}  // namespace order_console
