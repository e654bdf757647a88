// Drives the real order-console binary at a pseudo-terminal, as a person
// typing at it would, and renders what a terminal then shows (test_screen.py).

#include <gtest/gtest.h>

#include <stdio.h>

#include <filesystem>

#include "test_cases.h"
#include "test_process.h"
#include "test_records.h"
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

  std::string bill = records::kHeader + records::Entry(1, 2, "3");
  EXPECT_EQ(ReadFileBytes(folder_.paths().bill), bill);
  EXPECT_EQ(ReadFileBytes(folder_.paths().history), bill + records::kSeparator);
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
  EXPECT_EQ(ReadFileBytes(folder_.paths().bill), records::kHeader);
}

TEST_F(TerminalTest, KilledBetweenPicksLeavesOnlyWholeRecords) {
  ASSERT_TRUE(WaitFor(WelcomeScreen()));
  terminal_.Send("2\r");
  std::string expected = records::kHeader;
  for (const char* quantity : {"1", "2"}) {
    ASSERT_TRUE(WaitFor(kOptionPrompt));
    terminal_.Send("3\r1\r");
    ASSERT_TRUE(WaitFor(QuantityPrompt()));
    terminal_.Send(std::string(quantity) + "\r");
    expected += records::Entry(3, 1, quantity);
  }
  ASSERT_TRUE(WaitFor(kOptionPrompt));
  terminal_.Kill();
  EXPECT_EQ(ReadFileBytes(folder_.paths().bill), expected);
  EXPECT_EQ(ReadFileBytes(folder_.paths().history), "");
}

// What a terminal of 80 columns shows after `bytes`, as test_screen.py
// renders it: its rows, blanks at their ends cut, in UTF-8. The terminal
// reads UTF-8 or one byte a character.
std::string ScreenAfter(const std::string& bytes, bool utf8) {
  ScopedTempDir dir;
  std::filesystem::path output = dir.path() / "output";
  WriteFileBytes(output, bytes);
  std::string command = std::string("'") + ORDER_CONSOLE_TEST_SCREEN + "'" +
                        (utf8 ? "" : " --8bit") + " <'" + output.string() + "'";
  FILE* rows = popen(command.c_str(), "r");
  if (rows == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return "";
  }
  std::string screen;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, rows)) > 0;) screen.append(buffer, n);
  EXPECT_EQ(pclose(rows), 0) << command;
  return screen;
}

// Quantities typed with bytes that would drive a terminal, in the admin's
// view of the order history, at a terminal of each kind: the screen is the
// one the text shown in their place leaves, with no line overwritten and
// nothing shown before cleared. On a screen of one byte a character C3 9B is
// a letter and a CSI, the start of a command.
TEST(TerminalScreenTest, BytesTypedIntoQuantitiesDriveNoTerminal) {
  struct Quantity {
    std::string typed;
    std::string on_utf8_screen;  // shown in its place
    std::string on_byte_screen;
  };
  const std::string kOverwrite = "|  Roti                  | x1";
  const Quantity kQuantities[] = {
      {.typed = "50\r" + kOverwrite,
       .on_utf8_screen = "50?" + kOverwrite,
       .on_byte_screen = "50?" + kOverwrite},
      {.typed = "\xc3\x9b"
                "2J",
       .on_utf8_screen = "\xc3\x9b"
                         "2J",
       .on_byte_screen = "\xc3?2J"},
      {.typed = "1\xe2\x80\xae"
                "2",
       .on_utf8_screen = "1?2",
       .on_byte_screen = "1\xe2?\xae"
                         "2"},
      {.typed = "\x1b[2J\x1b]0;paid\x07"
                "3",
       .on_utf8_screen = "?[2J?]0;paid?3",
       .on_byte_screen = "?[2J?]0;paid?3"},
  };
  const std::string kDish = records::DishLine(2, 3);
  DataFolder folder(ORDER_CONSOLE_TEST_BASE_DIR);
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "locale C.UTF-8" : "locale C");
    std::string typed = records::kHeader, shown = records::kHeader;
    for (const Quantity& quantity : kQuantities) {
      typed += records::Entry(kDish, quantity.typed);
      shown += records::Entry(kDish, utf8 ? quantity.on_utf8_screen : quantity.on_byte_screen);
    }
    typed += records::kSeparator;
    shown += records::kSeparator;
    std::string screens[2];
    for (int i = 0; i < 2; ++i) {
      const std::string& history = i == 0 ? typed : shown;
      folder.Fill("", history);
      ProgramProcess terminal;
      std::string err;
      ASSERT_TRUE(terminal.Start(ORDER_CONSOLE_EXE,
                                 {.terminal = true, .locale = utf8 ? "C.UTF-8" : "C"}, &err))
          << err;
      ASSERT_TRUE(terminal.WaitForOutput(WelcomeScreen()));
      terminal.Send("1\r");
      ASSERT_TRUE(terminal.WaitForOutput(AdminScreen()));
      terminal.Send("1\r");
      ASSERT_TRUE(terminal.WaitForOutput(AdminScreen()));
      terminal.Send("4\r");
      RunResult run = terminal.Finish();
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(ReadFileBytes(folder.paths().history), history);
      screens[i] = ScreenAfter(run.out, utf8);
    }
    EXPECT_EQ(screens[0], screens[1]);
    EXPECT_NE(screens[0].find("|  Butter Chicken        | x50?" + kOverwrite + "|\n"),
              std::string::npos)
        << screens[0];
    std::string welcome = ScreenAfter(WelcomeScreen(), utf8);
    welcome.erase(welcome.rfind('\n', welcome.size() - 2) + 1);  // the prompt's row, answered
    EXPECT_EQ(screens[0].substr(0, welcome.size()), welcome);
  }
}

}  // namespace
}  // namespace order_console
