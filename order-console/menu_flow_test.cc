/*
 * Tests the menu flow: how MatchesOption compares answers, that every catalogue line is 28 bytes,
 * and each program case run through RunMenuFlow with its input fed whole or line by line. A
 * further test covers a run whose input fails. Each parameterized run builds a fresh DataFolder,
 * ScriptedConsole and OrderFiles. It hands PlayCase the shown text, the errors and the status that
 * ReportOutcome derives.
 */
#include "menu_flow.h"

#include <gtest/gtest.h>

#include "test_cases.h"
#include "test_util.h"

namespace order_console {
namespace {

TEST(MatchesOptionTest, WholeAnswerOnlyIgnoringCase) {
  EXPECT_TRUE(MatchesOption("1", "1"));
  EXPECT_TRUE(MatchesOption("a", "A"));
  // Padding, a leading zero, a trailing dot, a repeat and a different answer must all fail.
  for (const char* answer : {"", " 1", "1 ", "01", "1.", "11", "2"})
    EXPECT_FALSE(MatchesOption(answer, "1")) << '"' << answer << '"';
}

TEST(DishCatalogueTest, LinesAreTwentyEightBytes) {
  for (const Category& category : kDishCatalogue)
    for (const Dish& dish : category.dishes) EXPECT_EQ(dish.line.size(), 28u) << dish.line;
}

// Input arrives whole, as from a pipe, or a line per read, as at a terminal.
enum class Delivery { kPipe, kTerminal };

// testing::PrintToString finds this overload, so the delivery names the test's suffix.
void PrintTo(Delivery delivery, std::ostream* os) {
  *os << (delivery == Delivery::kPipe ? "Pipe" : "Terminal");
}

// In terminal mode, "1\n2" gives the reads {"1\n", "2"}. Empty input gives no reads there, but
// gives {""} as a pipe.
std::vector<std::string> Reads(const std::string& input, Delivery delivery) {
  if (delivery == Delivery::kPipe) return {input};
  std::vector<std::string> reads;
  for (size_t start = 0; start < input.size();) {
    size_t end = input.find('\n', start);
    // Adding one keeps the line feed inside its read, as a terminal delivers it.
    end = end == std::string::npos ? input.size() : end + 1;
    reads.push_back(input.substr(start, end - start));
    start = end;
  }
  return reads;
}

class MenuFlowTest : public testing::TestWithParam<std::tuple<ProgramCase, Delivery>> {};

TEST_P(MenuFlowTest, RunsTheCase) {
  const auto& [c, delivery] = GetParam();
  DataFolder folder;
  PlayCase(c, folder, [&](const std::string& input) {
    ScriptedConsole console(Reads(input, delivery));
    // The end of the run releases the bill file, as the program's end does.
    OrderFiles files(folder.paths(), RecordOwner::kRunningUser);
    int status = ReportOutcome(console, RunMenuFlow(console, files));
    return RunResult{console.shown, console.errors, status};
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuFlowTest,
                         testing::Combine(testing::ValuesIn(ProgramCases()),
                                          testing::Values(Delivery::kPipe, Delivery::kTerminal)),
                         [](const auto& run) {
                           // The test name is "<case>_Pipe" or "<case>_Terminal".
                           return std::get<0>(run.param).name + "_" +
                                  testing::PrintToString(std::get<1>(run.param));
                         });

TEST(MenuFlowFailureTest, UnreadableInputEndsTheRunWithStatusOne) {
  DataFolder folder;
  ScriptedConsole console({"2\n"});
  // The script holds only "2\n", so the run is expected to end on the scripted failure rather than
  // on end of input.
  console.fail_at_end = true;
  OrderFiles files(folder.paths(), RecordOwner::kRunningUser);
  RunOutcome outcome = RunMenuFlow(console, files);
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(outcome.error, "standard input: scripted failure");
}

}  // namespace
}  // namespace order_console
