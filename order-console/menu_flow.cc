#include "menu_flow.h"

#include <string>

#include "console_io.h"
#include "stored_text.h"

namespace order_console {

namespace {

// The screens and the dish table (kDishCatalogue, below) are exact to the
// byte, odd spellings and borders included: "Main Cousre", "Desert", the
// "+ ----" under the starters, the uneven padding. They are what this
// restaurant's staff know, and the dish lines are in every bill already
// written, so they are deliberate: do not "fix" them, here or in the tests.
constexpr std::string_view kWelcomeMenu =
    "\r\nWelcome to Dinevo"
    "\r\n+-------------------------+"
    "\r\n| 1. Restaurant Admin     |"
    "\r\n| 2. Order Food           |"
    "\r\n+-------------------------+"
    "\r\nEnter Your Option(1-2) >";

constexpr std::string_view kAdminMenu =
    "\r\nWelcome to Restaurant Admin"
    "\r\n+-------------------------+"
    "\r\n| 1. Order History        |"
    "\r\n| 2. Restocking           |"
    "\r\n| 3. Price Adjustment     |"
    "\r\n| 4. Exit                 |"
    "\r\n+-------------------------+"
    "\r\nEnter Your Option(1-4) >";

constexpr std::string_view kOrderingMenu =
    "\r\nWelcome to Zel Restaurant"
    "\r\n+-------------------------+"
    "\r\n| 1. Starters             |"
    "\r\n| 2. Main Course          |"
    "\r\n| 3. Bread                |"
    "\r\n| 4. Desert               |"
    "\r\n| 5. Complete Order       |"
    "\r\n| 6. Exit                 |"
    "\r\n+-------------------------+"
    "\r\nEnter Your Option(1-6) >";

constexpr std::string_view kPricePrefix = "Rs ";
constexpr std::string_view kCategoryBorder = "\r\n+-------------------------+";
constexpr std::string_view kDishPrompt = "\r\nEnter Your Option(1-3) >";
constexpr std::string_view kQuantityPrompt = "\r\nEnter Your Quantity >";
constexpr std::string_view kHistoryUnreadable = "\r\nThe order history cannot be read: ";

// Category screens are chosen by "1" to "4" in catalogue order, and dishes
// by "1" to "3" on each screen.
constexpr std::array<std::string_view, 4> kNumbers = {"1", "2", "3", "4"};

// One answer per prompt, as typed there last, as the console has always kept
// them. No prompt can see an older answer (every read replaces its prompt's
// answer or ends the run), so this changes nothing on the screen or in the
// files; it keeps each answer named after the prompt it belongs to.
struct Answers {
  AnswerBuffer welcome;
  AnswerBuffer admin;
  AnswerBuffer ordering;
  std::array<AnswerBuffer, 4> dish;
  std::array<AnswerBuffer, 4> quantity;
};

// The number, counted from 0, among the first `count` that `answer` is, or -1.
int NumberChosen(std::string_view answer, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (MatchesOption(answer, kNumbers[i])) return static_cast<int>(i);
  return -1;
}

// One run of the menus; each step returns false when the run is over, with
// outcome_ saying how it ended.
class MenuFlow {
 public:
  MenuFlow(Console& console, OrderFiles& files)
      : console_(console), files_(files), reader_(console) {}

  RunOutcome Run() {
    std::string bill_error;
    bool bill_open = files_.OpenBill(&bill_error);
    PrintText(console_, kWelcomeMenu);
    if (!Read(&answers_.welcome)) return outcome_;
    if (MatchesOption(answers_.welcome.text(), "1")) {
      while (AdminMenu()) {
      }
      return outcome_;
    }
    // An order needs the bill file; the admin menu does not.
    if (!bill_open) {
      Fail(bill_error);
      return outcome_;
    }
    if (!StartOrder()) return outcome_;
    while (OrderingMenu()) {
    }
    return outcome_;
  }

 private:
  bool Read(AnswerBuffer* answer) {
    std::string err;
    switch (reader_.ReadLine(answer, &err)) {
      case ReadOutcome::kAnswered:
        return true;
      case ReadOutcome::kEnd:
        return false;
      case ReadOutcome::kFailed:
        return Fail("standard input: " + err);
    }
    return false;
  }

  bool Fail(const std::string& error) {
    outcome_ = {.failed = true, .error = error};
    return false;
  }

  bool StartOrder() {
    std::string err;
    if (!files_.AppendBillHeader(&err)) return Fail(err);
    return true;
  }

  bool AdminMenu() {
    PrintText(console_, kAdminMenu);
    if (!Read(&answers_.admin)) return false;
    if (MatchesOption(answers_.admin.text(), "4")) return false;
    std::string err;
    StoredTextPrinter history(console_, ScreenReadsUtf8());
    bool read =
        files_.ReadOrderHistory([&history](std::string_view piece) { history.Print(piece); }, &err);
    history.Finish();
    if (!read) {
      PrintText(console_, kHistoryUnreadable);
      PrintStoredText(console_, err, ScreenReadsUtf8());
    }
    return true;
  }

  bool OrderingMenu() {
    PrintText(console_, kOrderingMenu);
    if (!Read(&answers_.ordering)) return false;
    std::string_view answer = answers_.ordering.text();
    if (MatchesOption(answer, "5")) return CompleteOrder();
    if (MatchesOption(answer, "6")) return false;
    // Anything unrecognised shows the starters.
    int category = NumberChosen(answer, kDishCatalogue.size());
    return RunCategoryScreen(category < 0 ? 0 : static_cast<size_t>(category));
  }

  bool RunCategoryScreen(size_t index) {
    const Category& category = kDishCatalogue[index];
    PrintText(console_, category.heading);
    for (const Dish& dish : category.dishes) {
      PrintText(console_, dish.line);
      PrintText(console_, kPricePrefix);
      PrintText(console_, dish.price);
    }
    PrintText(console_, kCategoryBorder);
    PrintText(console_, kDishPrompt);
    if (!Read(&answers_.dish[index])) return false;
    PrintText(console_, kQuantityPrompt);
    if (!Read(&answers_.quantity[index])) return false;
    int choice = NumberChosen(answers_.dish[index].text(), category.dishes.size());
    if (choice < 0) return true;
    std::string err;
    if (!files_.AppendBillEntry(category.dishes[static_cast<size_t>(choice)].line,
                                answers_.quantity[index].text(), &err))
      return Fail(err);
    return true;
  }

  // The bill reaches the order history before the screen, so a bill the
  // customer has seen is never missing from the history; it is shown even
  // when it could not be archived.
  bool CompleteOrder() {
    std::string bill, err;
    if (!files_.FinishBill(&bill, &err)) return Fail(err);
    bool archived = files_.ArchiveBill(bill, &err);
    PrintStoredText(console_, bill, ScreenReadsUtf8());
    if (!archived) return Fail(err);
    return false;
  }

  Console& console_;
  OrderFiles& files_;
  LineReader reader_;
  Answers answers_;
  RunOutcome outcome_;
};

}  // namespace

// Exact to the byte, like the screens at the top of this file.
const std::array<Category, 4> kDishCatalogue = {{
    {"\r\n         Starters          \r\n+ -------------------------+",
     {{{"\r\n|  Malai Chaap           |", "100"},
       {"\r\n|  Paneer Tikka          |", "200"},
       {"\r\n|  Chicken Tandoori      |", "300"}}}},
    {"\r\n       Main Cousre        \r\n+-------------------------+",
     {{{"\r\n|  Dal Makhani           |", "300"},
       {"\r\n|  Paneer Tikka Masala   |", "400"},
       {"\r\n|  Butter Chicken        |", "600"}}}},
    {"\r\n       Breads         \r\n+-------------------------+",
     {{{"\r\n|  Roti                  |", "10"},
       {"\r\n|  Butter Naan           |", "90"},
       {"\r\n|  Tandoori Parantha     |", "110"}}}},
    {"\r\n        Desert             \r\n+-------------------------+",
     {{{"\r\n|  Lassi                 |", "60"},
       {"\r\n|  Choco Lava Cake       |", "120"},
       {"\r\n|  Rasmalai(2pcs)        |", "150"}}}},
}};

// Letter case is ignored, as the console has always compared answers. The
// options are all digits, so only the digit itself matches one today; the
// rule is kept for an option with a letter, which would take either case.
bool MatchesOption(std::string_view answer, std::string_view option) {
  if (answer.size() != option.size()) return false;
  for (size_t i = 0; i < answer.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(answer[i]) != lower(option[i])) return false;
  }
  return true;
}

RunOutcome RunMenuFlow(Console& console, OrderFiles& files) {
  RunOutcome outcome = MenuFlow(console, files).Run();
  outcome.notes = files.notes();
  return outcome;
}

int ReportOutcome(Console& console, const RunOutcome& outcome) {
  for (const std::string& note : outcome.notes) console.WriteError("order-console: " + note);
  if (!outcome.failed) return 0;
  console.WriteError("order-console: " + outcome.error);
  return 1;
}

}  // namespace order_console
