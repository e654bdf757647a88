// One order at a time, as the real program holds the data files: a view
// left unread delays no order, and a bill reaches the screen only once it is
// in the order history (Linux).

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "order_files.h"
#include "test_cases.h"
#include "test_process.h"
#include "test_program_data.h"

namespace order_console {
namespace {

class ProgramHoldTest : public ProgramDataTest {};

// An admin pipes the history view into a pager and leaves it there: other
// consoles still complete orders at once, and other views still show the
// history.
TEST_F(ProgramHoldTest, UnreadHistoryViewDelaysNobody) {
  std::string history;
  while (history.size() < (2u << 20)) history += kArchive;
  Reset("", history);
  // The order begins first and holds the bill file; the admin's console
  // then views the history without it.
  ProgramProcess order;
  Start(&order);
  order.Send("2\n3\n1\n4\n");
  ASSERT_TRUE(order.WaitForOutput(QuantityPrompt()));
  ASSERT_TRUE(order.WaitForOutput("Enter Your Option(1-6) >"));
  ProgramProcess stuck;
  Start(&stuck);
  stuck.Send(kAdminView);
  // Once the history has begun to show, the view has its snapshot; unread,
  // it soon fills its output pipe and waits.
  ASSERT_TRUE(stuck.WaitForOutput(AdminScreen() + kArchive.substr(0, 40)));

  auto start = std::chrono::steady_clock::now();
  order.Send("5\n");
  Ending ordered = order.Finish();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ordered.status, 0) << ordered.err;
  EXPECT_LT(took, std::chrono::milliseconds(1500));

  ProgramProcess view;
  Start(&view);
  view.Send(kAdminView);
  Ending viewed = view.Finish();
  EXPECT_EQ(viewed.status, 0);
  EXPECT_TRUE(
      SameBytes(viewed.out, WelcomeScreen() + AdminScreen() + history + kArchive + AdminScreen()));

  // The stuck view, read at last, shows the history as it was when it began.
  Ending unstuck = stuck.Finish();
  EXPECT_EQ(unstuck.status, 0);
  EXPECT_TRUE(SameBytes(unstuck.out, WelcomeScreen() + AdminScreen() + history + AdminScreen()));
  ExpectRecords(paths_.history, true, history, After::kOrderArchived);
}

// A bill on the customer's screen is a bill in the order history: while the
// history is held the bill is not shown, and a kill right after it is shown
// finds it archived.
TEST_F(ProgramHoldTest, BillIsShownOnlyOnceArchived) {
  Reset("", "");
  HeldFile other;
  std::string err;
  ASSERT_EQ(other.Open(paths_.history, Hold::kExclusive, &err), IoStatus::kOk) << err;
  ProgramProcess program;
  Start(&program);
  program.Send(kOrderInput);
  bool shown_while_held = program.WaitForOutput(kBill, 700);
  EXPECT_FALSE(shown_while_held) << "the bill was shown before it was archived";
  other.Close();
  if (!shown_while_held) {
    ASSERT_TRUE(program.WaitForOutput(kBill));
  }
  kill(program.pid(), SIGKILL);
  program.Finish();
  ExpectRecords(paths_.history, true, "", After::kOrderArchived);
  ExpectRecords(paths_.bill, false, "", After::kOrderAdded);
}

// A console refused an order names the console that holds the bill, so an
// administrator knows whom to ask or what to end.
TEST_F(ProgramHoldTest, RefusalNamesTheHolder) {
  Reset("", "");
  ProgramProcess holder;
  Start(&holder);
  ASSERT_TRUE(holder.WaitForOutput("Enter Your Option(1-2) >"));
  ProgramProcess refused;
  Start(&refused);
  refused.Send(kOrderInput);
  Ending ending = refused.Finish();
  passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(ending.status, 1);
  ExpectMessage(ending.err, "bill.txt: in use by another order console (user " +
                                std::string(user->pw_name) + ", process " +
                                std::to_string(holder.pid()) + ")\n");
  holder.Finish();
  ExpectRecords(paths_.bill, false, "", After::kUnchanged);
}

}  // namespace
}  // namespace order_console
