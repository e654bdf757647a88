/*
 * Builds the table of whole console runs that the in-process tests and the tests of the built
 * binary both play, and the expected screens they are checked against. MakeCases builds each
 * case's screen from the screen functions below and its answers from Pick and Visits, so a case
 * reads as the path it takes through the menus. ProgramCases builds the table once. PlayCase fills
 * the data folder, may hold one file, and runs the input. It then compares the screen, status,
 * standard error and both files, and ScreenMatches lets an expected screen skip one run of bytes
 * marked by kAnyText.
 */
#include "test_cases.h"

#include <gtest/gtest.h>

#include <string_view>

#include "test_records.h"

namespace order_console {

namespace {

using records::DishLine;
using records::Entry;
using records::kBorder;
using records::kHeader;
using records::kSeparator;

// The three answers, one a line, that an ordering visit takes from the ordering menu: the
// category, the dish, then the quantity as typed. Pick(1, 1, "2") gives "1\n1\n2\n".
std::string Pick(int category, int dish, const std::string& quantity) {
  return std::to_string(category) + "\n" + std::to_string(dish) + "\n" + quantity + "\n";
}

// Screens shown by one visit to a category, through the quantity prompt.
std::string Visit(int category) { return CategoryScreen(category) + QuantityPrompt(); }

// Screens of an order that picks from `categories` in turn, each followed by
// the ordering menu again.
std::string Visits(std::initializer_list<int> categories) {
  std::string screens;
  // Each visit ends back on the ordering menu. Visits({1, 3}) is category 1 and its quantity
  // prompt, the ordering menu, category 3 and its prompt, then the ordering menu again.
  for (int category : categories) screens += Visit(category) + OrderingScreen();
  return screens;
}

// The view's message when the order history cannot be read; the path and
// the system's reason vary.
std::string Unreadable() {
  // Only the start of the message is fixed. The kAnyText after it lets ScreenMatches accept
  // whatever path and system reason follow.
  return "\r\nThe order history cannot be read: " + std::string(kAnyText);
}

std::vector<ProgramCase> MakeCases() {
  const std::string W = WelcomeScreen(), O = OrderingScreen(), A = AdminScreen();
  // One order of three Paneer Tikka, completed; `input` types it.
  auto paneer_order = [&](std::string name, std::string input) {
    // The answers are 2 (order food), 1 (starters), 2 (the second dish), 3 (the quantity) and 5
    // (complete order). Completion shows the bill and adds it, with a separator, to the history.
    const std::string paneer3 = kHeader + Entry(1, 2, "3");
    return ProgramCase{.name = std::move(name),
                       .input = std::move(input),
                       .screen = W + O + Visit(1) + O + paneer3,
                       .bill_after = paneer3,
                       .history_after = paneer3 + kSeparator};
  };
  const std::string two_dishes = kHeader + Entry(1, 1, "2") + Entry(3, 1, "4");
  const std::string earlier = kHeader + Entry(2, 3, "1");
  std::string long_history;
  // Six two-dish orders, each closed by a separator, for the case that expects the admin view to
  // print the history whole.
  for (int i = 0; i < 6; ++i) long_history += two_dishes + kSeparator;
  const std::string five = kHeader + Entry(1, 1, "1") + Entry(2, 2, "2") + Entry(3, 3, "3") +
                           Entry(4, 1, "4") + Entry(4, 3, "5");
  // Answers just under, at and just over 50 bytes. The cases expect an answer kept up to 50 bytes
  // and the rest of its line dropped, so the "5" after c50 does not complete the order. At the
  // ordering menu, "5" followed by 60 x's is not Complete Order and leads to starters, where dish
  // 4 and an empty quantity record nothing.
  const std::string a49(49, 'a'), b50(50, 'b'), c50(50, 'c');

  // On the welcome screen, any answer other than 1 leads to ordering. On the ordering menu, any
  // answer other than exactly 2 to 6 leads to starters, and on the admin menu any answer other
  // than 4 shows the history again. Entering ordering writes the header to the bill even if
  // nothing is picked, and only completion adds to the history. Each file defaults to "" before
  // and after, so a case that names neither expects both to stay empty.
  std::vector<ProgramCase> cases = {
      paneer_order("OneOrder", "2\n1\n2\n3\n5\n"),
      // The order the package and run-command checks take, with the bytes
      // they expect.
      {.name = "ReferenceOrder",
       .input = records::kOrderAnswers,
       .screen = W + O + Visit(1) + O + records::kOrderBill,
       .bill_after = records::kOrderBill,
       .history_after = records::kOrderBill + kSeparator},
      {.name = "TwoDishBill",
       .history_before = "H",
       .input = "2\n" + Pick(1, 1, "2") + Pick(3, 1, "4") + "5\n",
       .screen = W + O + Visits({1, 3}) + two_dishes,
       .bill_after = two_dishes,
       .history_after = "H" + two_dishes + kSeparator},
      paneer_order("WindowsLineEnds", "2\r\n1\r\n2\r\n3\r\n5\r\n"),
      paneer_order("LastLineWithoutLineEnd", "2\n1\n2\n3\n5"),
      {.name = "WelcomeLetterOrders", .input = "x\n6\n", .screen = W + O, .bill_after = kHeader},
      {.name = "WelcomeEmptyOrders", .input = "\n6\n", .screen = W + O, .bill_after = kHeader},
      {.name = "WelcomeOneIsAdminAndRecordsNothing",
       .history_before = "H1",
       .input = "1\n4\n",
       .screen = W + A,
       .history_after = "H1"},
      {.name = "AdminViewsHistoryUntilExit",
       .bill_before = "B",
       .history_before = "H1\r\nH2",
       .input = "1\n1\n2\n3\nx\n\n4\n",
       .screen = W + A + "H1\r\nH2" + A + "H1\r\nH2" + A + "H1\r\nH2" + A + "H1\r\nH2" + A +
                 "H1\r\nH2" + A,
       .bill_after = "B",
       .history_after = "H1\r\nH2"},
      {.name = "AdminShowsWholeLongHistory",
       .history_before = long_history,
       .input = "1\n1\n4\n",
       .screen = W + A + long_history + A,
       .history_after = long_history},
      {.name = "OrderingDefaultsToStarters",
       .input = "2\n7\n1\n1\n0\n2\n2\n\n3\n3\n6\n",
       .screen = W + O + Visits({1, 1, 1}),
       .bill_after = kHeader + Entry(1, 1, "1") + Entry(1, 2, "2") + Entry(1, 3, "3")},
      {.name = "OptionsMatchWholeAnswersOnly",
       .input = "2\n 5\n4\n\n05\n4\n\n5.\n4\n\n6\n",
       .screen = W + O + Visits({1, 1, 1}),
       .bill_after = kHeader},
      {.name = "DishFourRecordsNothing",
       .input = "2\n" + Pick(2, 4, "3") + "6\n",
       .screen = W + O + Visits({2}),
       .bill_after = kHeader},
      {.name = "QuantitiesAsTyped",
       .input =
           "2\n" + Pick(4, 1, "abc") + Pick(4, 2, "0") + Pick(4, 3, "-1") + Pick(4, 3, "") + "6\n",
       .screen = W + O + Visits({4, 4, 4, 4}),
       .bill_after =
           kHeader + Entry(4, 1, "abc") + Entry(4, 2, "0") + Entry(4, 3, "-1") + Entry(4, 3, "")},
      {.name = "SameDishTwiceIsTwoEntries",
       .input = "2\n" + Pick(3, 2, "1") + Pick(3, 2, "1") + "6\n",
       .screen = W + O + Visits({3, 3}),
       .bill_after = kHeader + Entry(3, 2, "1") + Entry(3, 2, "1")},
      {.name = "ExitKeepsOpenOrderOutOfHistory",
       .history_before = "H",
       .input = "2\n" + Pick(2, 1, "2") + "6\n",
       .screen = W + O + Visits({2}),
       .bill_after = kHeader + Entry(2, 1, "2"),
       .history_after = "H"},
      {.name = "CompletionRightAfterHeader",
       .input = "2\n5\n",
       .screen = W + O + kHeader,
       .bill_after = kHeader,
       .history_after = kHeader + kSeparator},
      {.name = "LongAnswersAreCutAndTheirTailDropped",
       .input = "2\n" + Pick(1, 1, a49) + Pick(1, 2, b50) + Pick(1, 3, c50 + "5") + "5" +
                std::string(60, 'x') + "\n4\n\n6\n",
       .screen = W + O + Visits({1, 1, 1, 1}),
       .bill_after = kHeader + Entry(1, 1, a49) + Entry(1, 2, b50) + Entry(1, 3, c50)},
      {.name = "EarlierBillsAreNotShownOrArchived",
       .bill_before = earlier,
       .input = "2\n" + Pick(1, 1, "2") + Pick(3, 1, "4") + "5\n",
       .screen = W + O + Visits({1, 3}) + two_dishes,
       .bill_after = earlier + two_dishes,
       .history_after = two_dishes + kSeparator},
      {.name = "FiveEntryBillShownWhole",
       .input = "2\n" + Pick(1, 1, "1") + Pick(2, 2, "2") + Pick(3, 3, "3") + Pick(4, 1, "4") +
                Pick(4, 3, "5") + "5\n",
       .screen = W + O + Visits({1, 2, 3, 4, 4}) + five,
       .bill_after = five,
       .history_after = five + kSeparator},
      {.name = "EscapeBytesAreStoredButNotShown",
       .input = "2\n" + Pick(1, 1, "\x1b[2J\x07") + "5\n1\n",
       .screen = W + O + Visits({1}) + kHeader + DishLine(1, 1) + " x?[2J?|" + kBorder,
       .bill_after = kHeader + Entry(1, 1, "\x1b[2J\x07"),
       .history_after = kHeader + Entry(1, 1, "\x1b[2J\x07") + kSeparator},
      {.name = "EndOfInputAtWelcome", .input = "", .screen = W},
      {.name = "EndOfInputAtAdminMenu",
       .history_before = "H",
       .input = "1\n",
       .screen = W + A,
       .history_after = "H"},
      {.name = "EndOfInputAtOrderingMenu",
       .input = "2\n" + Pick(1, 1, "1"),
       .screen = W + O + Visits({1}),
       .bill_after = kHeader + Entry(1, 1, "1")},
      {.name = "EndOfInputAtDish",
       .input = "2\n1\n",
       .screen = W + O + CategoryScreen(1),
       .bill_after = kHeader},
      {.name = "EndOfInputAtQuantity",
       .input = "2\n1\n1\n",
       .screen = W + O + Visit(1),
       .bill_after = kHeader},
      // Only a console's Ctrl+Z key ends input; the byte in a pipe or file
      // is an answer like any other, even on a line of its own.
      {.name = "CtrlZByteIsAnAnswer", .input = "\x1a\r\n", .screen = W + O, .bill_after = kHeader},
      {.name = "MissingBillStillAllowsAdmin",
       .bill_before = std::nullopt,
       .history_before = "H",
       .input = "1\n1\n4\n",
       .screen = W + A + "H" + A,
       .bill_after = std::nullopt,
       .history_after = "H"},
      {.name = "MissingBillRefusesOrders",
       .bill_before = std::nullopt,
       .input = "2\n1\n1\n1\n5\n",
       .screen = W,
       .bill_after = std::nullopt,
       .status = 1,
       .error = "bill.txt: "},
      {.name = "MissingHistoryIsSaidInTheView",
       .history_before = std::nullopt,
       .input = "1\n1\n4\n",
       .screen = W + A + Unreadable() + A,
       .history_after = std::nullopt},
      {.name = "MissingHistoryFailsCompletionButKeepsBill",
       .history_before = std::nullopt,
       .input = "2\n" + Pick(1, 1, "1") + "5\n",
       .screen = W + O + Visits({1}) + kHeader + Entry(1, 1, "1"),
       .bill_after = kHeader + Entry(1, 1, "1"),
       .history_after = std::nullopt,
       .status = 1,
       .error = "order-history.txt: "},
      {.name = "HeldBillRefusesOrders",
       .input = "2\n6\n",
       .screen = W,
       .status = 1,
       .error = "bill.txt: in use by another order console",
       .held = HeldFileName::kBill},
      {.name = "HeldBillStillAllowsAdmin",
       .history_before = "H",
       .input = "1\n1\n4\n",
       .screen = W + A + "H" + A,
       .history_after = "H",
       .held = HeldFileName::kBill},
      {.name = "HeldHistoryFailsCompletionAfterWaiting",
       .input = "2\n5\n",
       .screen = W + O + kHeader,
       .bill_after = kHeader,
       .status = 1,
       .error = "order-history.txt: in use by another order console",
       .held = HeldFileName::kHistory},
  };
  return cases;
}

}  // namespace

const std::vector<ProgramCase>& ProgramCases() {
  // Built on the first call and kept for the rest of the test run, so the returned reference stays
  // valid.
  static const std::vector<ProgramCase> cases = MakeCases();
  return cases;
}

// The screens below are copied by hand from what the console must show,
// misspellings and odd borders included: a "fix" belongs in neither copy.
std::string WelcomeScreen() {
  return "\r\nWelcome to Dinevo\r\n+-------------------------+"
         "\r\n| 1. Restaurant Admin     |\r\n| 2. Order Food           |"
         "\r\n+-------------------------+\r\nEnter Your Option(1-2) >";
}

std::string OrderingScreen() {
  return "\r\nWelcome to Zel Restaurant\r\n+-------------------------+"
         "\r\n| 1. Starters             |\r\n| 2. Main Course          |"
         "\r\n| 3. Bread                |\r\n| 4. Desert               |"
         "\r\n| 5. Complete Order       |\r\n| 6. Exit                 |"
         "\r\n+-------------------------+\r\nEnter Your Option(1-6) >";
}

std::string AdminScreen() {
  return "\r\nWelcome to Restaurant Admin\r\n+-------------------------+"
         "\r\n| 1. Order History        |\r\n| 2. Restocking           |"
         "\r\n| 3. Price Adjustment     |\r\n| 4. Exit                 |"
         "\r\n+-------------------------+\r\nEnter Your Option(1-4) >";
}

std::string CategoryScreen(int n) {
  // n must be 1 to 4, because both tables are indexed by n - 1. CategoryScreen(3) uses the heading
  // at index 2, "Breads", and the prices 10, 90 and 110.
  static const char* const kHeadings[4] = {
      "\r\n         Starters          \r\n+ -------------------------+",
      "\r\n       Main Cousre        \r\n+-------------------------+",
      "\r\n       Breads         \r\n+-------------------------+",
      "\r\n        Desert             \r\n+-------------------------+",
  };
  static const char* const kPrices[4][3] = {
      {"100", "200", "300"}, {"300", "400", "600"}, {"10", "90", "110"}, {"60", "120", "150"}};
  std::string screen = kHeadings[n - 1];
  // Each of the three dishes gets its line from DishLine, followed by its price from this
  // category's row of kPrices.
  for (int dish = 1; dish <= 3; ++dish)
    screen += DishLine(n, dish) + "Rs " + kPrices[n - 1][dish - 1];
  return screen + "\r\n+-------------------------+\r\nEnter Your Option(1-3) >";
}

std::string QuantityPrompt() { return "\r\nEnter Your Quantity >"; }

bool ScreenMatches(const std::string& expected, const std::string& actual) {
  // Only the first kAnyText is a wildcard, and any text after it is matched literally.
  size_t any = expected.find(kAnyText);
  if (any == std::string::npos) return expected == actual;
  // kAnyText is one byte long, so the tail starts one byte past it.
  std::string_view head(expected.data(), any), tail(expected.data() + any + 1);
  // This size check keeps head and tail from overlapping, and the wildcard may match nothing. With
  // expected "ab", kAnyText, "yz": "abQQyz" matches, "abyz" matches, and "abz" (3 bytes, fewer
  // than 4) does not.
  if (actual.size() < head.size() + tail.size()) return false;
  if (actual.compare(0, head.size(), head) != 0) return false;
  return actual.compare(actual.size() - tail.size(), tail.size(), tail) == 0;
}

void PlayCase(const ProgramCase& c, const DataFolder& folder,
              const std::function<RunResult(const std::string& input)>& run) {
  const DataPaths& paths = folder.paths();
  // The files get their bytes from before the run first; per ProgramCase, a nullopt means that
  // file is missing.
  folder.Fill(c.bill_before, c.history_before);
  HeldFile other;
  std::string err;
  // The file is held exclusively before the run starts, so the console meets it already held.
  // ASSERT_EQ ends the case before anything runs if the hold fails.
  if (c.held != HeldFileName::kNone) {
    ASSERT_EQ(other.Open(c.held == HeldFileName::kBill ? paths.bill : paths.history,
                         Hold::kExclusive, &err),
              IoStatus::kOk)
        << err;
  }
  RunResult result = run(c.input);
  // A held file cannot be read back on every system.
  other.Close();

  EXPECT_TRUE(ScreenMatches(c.screen, result.out)) << "expected:\n"
                                                   << c.screen << "\nshown:\n"
                                                   << result.out;
  EXPECT_EQ(result.status, c.status);
  // An empty error means standard error must stay empty.
  if (c.error.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
    // The first newline must be the last byte, so standard error holds exactly one line and that
    // line ends with a newline.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
  }
  EXPECT_EQ(ReadFileBytes(paths.bill), c.bill_after);
  EXPECT_EQ(ReadFileBytes(paths.history), c.history_after);
}

}  // namespace order_console
