/*
 * Checks LineReader against scripted consoles. Each case lists what successive console reads
 * deliver and the answers expected before end of input. The cases cover line ends split across
 * reads, the 50-byte cap, a line longer than the 512-byte buffer and a last line without a line
 * end. A separate test makes the read after the data fail and expects kFailed with the console's
 * message.
 */
#include "console_io.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace order_console {
namespace {

struct LineCase {
  const char* name;
  std::vector<std::string> reads;    // what each console read delivers
  std::vector<std::string> answers;  // the answers, in order, before end of input
};

void PrintTo(const LineCase& line, std::ostream* os) { *os << line.name; }

class LineReaderTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineReaderTest, CutsInputIntoAnswers) {
  ScriptedConsole console(GetParam().reads);
  LineReader reader(console);
  std::vector<std::string> answers;
  AnswerBuffer answer;
  std::string err;
  ReadOutcome outcome;
  // The loop stops at the first outcome other than kAnswered, and that outcome must be kEnd, never
  // kFailed.
  while ((outcome = reader.ReadLine(&answer, &err)) == ReadOutcome::kAnswered)
    answers.emplace_back(answer.text());
  EXPECT_EQ(outcome, ReadOutcome::kEnd);
  EXPECT_EQ(answers, GetParam().answers);
}

// These sit one under and exactly at AnswerBuffer::kCapacity, so both come back whole.
// LongLineTailIsDropped adds a 51st byte '5', which must not reach any answer.
const std::string k49(49, 'a'), k50(50, 'b');

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, LineReaderTest,
    testing::Values(
        LineCase{"EnterAloneIsEmpty", {"\n"}, {""}},
        LineCase{"TerminalLines", {"1\n", "2\n"}, {"1", "2"}},
        LineCase{"PipeGivesEachPromptTheNextLine", {"1\n2\n\n3\n"}, {"1", "2", "", "3"}},
        LineCase{"CarriageReturnEndsTheLine", {"1\r\n2\rnext\n"}, {"1", "2", "next"}},
        LineCase{"LineEndSplitAcrossReads", {"1\r", "\n2\r", "\r\n"}, {"1", "2", ""}},
        LineCase{"BlanksAndCaseAreKept", {" 1 \nAbC\n"}, {" 1 ", "AbC"}},
        LineCase{"Line49", {k49 + "\r\nnext\n"}, {k49, "next"}},
        LineCase{"Line50", {k50 + "\r\nnext\n"}, {k50, "next"}},
        LineCase{"LongLineTailIsDropped", {k50 + "5\n6\n"}, {k50, "6"}},
        LineCase{"LineSplitAcrossReads", {"Pan", "eer\n", "x"}, {"Paneer", "x"}},
        LineCase{"LongerThanOneRead", {std::string(700, 'z') + "\n1\n"}, {std::string(50, 'z'), "1"}},
        LineCase{"LastLineWithoutLineEnd", {"1\n5"}, {"1", "5"}},
        LineCase{"NothingAtAll", {}, {}}),
    [](const testing::TestParamInfo<LineCase>& line) { return line.param.name; });
// clang-format on

TEST(LineReaderTest, ReportsAFailedRead) {
  ScriptedConsole console({"1\n"});
  // The read after "1\n" fails. The first call still answers "1", and the second reports the
  // failure through err.
  console.fail_at_end = true;
  LineReader reader(console);
  AnswerBuffer answer;
  std::string err;
  EXPECT_EQ(reader.ReadLine(&answer, &err), ReadOutcome::kAnswered);
  EXPECT_EQ(reader.ReadLine(&answer, &err), ReadOutcome::kFailed);
  EXPECT_EQ(err, "scripted failure");
}

}  // namespace
}  // namespace order_console
