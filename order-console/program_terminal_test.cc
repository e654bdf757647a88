// Drives the real order-console binary at a pseudo-terminal, as a person
// typing at it would.

#include <gtest/gtest.h>

#include "order_files.h"
#include "test_cases.h"
#include "test_process.h"
#include "test_util.h"

namespace order_console {
namespace {

class TerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(terminal_.Start(ORDER_CONSOLE_EXE, {.terminal = true}, &err)) << err;
  }
  // Waits for `text` to appear after the text last waited for.
  bool WaitFor(const std::string& text) { return terminal_.WaitForOutput(text); }

  DataFolder folder_{ORDER_CONSOLE_TEST_BASE_DIR};
  ProgramProcess terminal_;
  const std::string kOptionPrompt = "Enter Your Option(1-6) >";
};

TEST_F(TerminalTest, OrderTypedWithEchoAndLineEditing) {
  ASSERT_TRUE(WaitFor(WelcomeScreen()));
  terminal_.Send("2\r");
  ASSERT_TRUE(WaitFor(kOptionPrompt));
  terminal_.Send("1\r");
  ASSERT_TRUE(WaitFor("Enter Your Option(1-3) >"));
  terminal_.Send(std::string("9\x7f") + "2\r");  // a typo, erased before Enter
  ASSERT_TRUE(WaitFor(QuantityPrompt()));
  terminal_.Send("3\r");
  ASSERT_TRUE(WaitFor(kOptionPrompt));
  terminal_.Send("5\r");
  RunResult run = terminal_.Finish();
  EXPECT_EQ(run.status, 0);

  std::string bill = std::string(kBillHeader) + BillEntry("\r\n|  Paneer Tikka          |", "3");
  EXPECT_EQ(ReadFileBytes(folder_.paths().bill), bill);
  EXPECT_EQ(ReadFileBytes(folder_.paths().history), bill + std::string(kHistorySeparator));
  // Each answer is echoed on its prompt's line, the bill shown at the end.
  const std::string& screen = run.out;
  EXPECT_EQ(screen.substr(0, WelcomeScreen().size() + 2), WelcomeScreen() + "2\n");
  EXPECT_NE(screen.find(CategoryScreen(1) + "9"), std::string::npos) << screen;
  EXPECT_NE(screen.find(QuantityPrompt() + "3\n" + OrderingScreen() + "5\n" + bill),
            std::string::npos)
      << screen;
}

TEST_F(TerminalTest, EndOfInputKeyEndsTheRun) {
  ASSERT_TRUE(WaitFor(WelcomeScreen()));
  terminal_.Send("2\r");
  ASSERT_TRUE(WaitFor(kOptionPrompt));
  terminal_.Send("\x04");  // Ctrl+D on an empty line
  EXPECT_EQ(terminal_.Finish().status, 0);
  EXPECT_EQ(ReadFileBytes(folder_.paths().bill), std::string(kBillHeader));
}

TEST_F(TerminalTest, KilledBetweenPicksLeavesOnlyWholeRecords) {
  ASSERT_TRUE(WaitFor(WelcomeScreen()));
  terminal_.Send("2\r");
  std::string expected(kBillHeader);
  for (const char* quantity : {"1", "2"}) {
    ASSERT_TRUE(WaitFor(kOptionPrompt));
    terminal_.Send("3\r1\r");
    ASSERT_TRUE(WaitFor(QuantityPrompt()));
    terminal_.Send(std::string(quantity) + "\r");
    expected += BillEntry("\r\n|  Roti                  |", quantity);
  }
  ASSERT_TRUE(WaitFor(kOptionPrompt));
  terminal_.Kill();
  EXPECT_EQ(ReadFileBytes(folder_.paths().bill), expected);
  EXPECT_EQ(ReadFileBytes(folder_.paths().history), "");
}

}  // namespace
}  // namespace order_console
