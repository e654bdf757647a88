// Stored text on the screen: what a terminal could act on shows as '?', and
// nothing moves the cursor over text already shown. Every build of the fast
// check of plain text runs each test, where the processor has what the build
// needs.

#include "stored_text.h"

#include <gtest/gtest.h>

#include <tuple>

#include "stored_text_blocks.h"
#include "test_util.h"

namespace order_console {

void PrintTo(const PlainBlockCheck& check, std::ostream* os) { *os << check.name; }

namespace {

// Why a test of a build of the check that cannot run here is skipped.
std::string CannotRunHere(const PlainBlockCheck& check) {
  return std::string("this processor has no ") + check.name + " for that build of the check";
}

struct StoredCase {
  const char* name;
  std::string stored;
  std::string on_utf8_screen;  // a UTF-8 terminal, or a Windows console in code page 65001
  std::string on_byte_screen;  // a terminal or console of one byte a character, a pipe on Windows
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredTextTest : public testing::TestWithParam<std::tuple<StoredCase, PlainBlockCheck>> {
 protected:
  void SetUp() override {
    if (!check().runs_here()) GTEST_SKIP() << CannotRunHere(check());
  }
  const StoredCase& stored_case() const { return std::get<0>(GetParam()); }
  const PlainBlockCheck& check() const { return std::get<1>(GetParam()); }
};

// On both kinds of screen, every way of cutting the text into two pieces,
// and pieces of one byte each, show the same.
TEST_P(StoredTextTest, ShowsTheSameWhereverThePiecesSplit) {
  const std::string& stored = stored_case().stored;
  for (bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8 screen" : "screen of one byte a character");
    const std::string& expected =
        utf8 ? stored_case().on_utf8_screen : stored_case().on_byte_screen;
    for (size_t cut = 0; cut <= stored.size(); ++cut) {
      ScriptedConsole console({});
      StoredTextPrinter printer(console, utf8, check());
      printer.Print(std::string_view(stored).substr(0, cut));
      printer.Print(std::string_view(stored).substr(cut));
      printer.Finish();
      EXPECT_EQ(console.shown, expected) << "cut at " << cut;
    }
    ScriptedConsole console({});
    StoredTextPrinter printer(console, utf8, check());
    for (char c : stored) printer.Print(std::string_view(&c, 1));
    printer.Finish();
    EXPECT_EQ(console.shown, expected) << "one byte a piece";
  }
}

const std::string kPlain = "\r\n|  Roti                  | x4|\r\n";
const std::string kLong(300, 'a');  // longer than a block of the fast check
const std::string kLines = std::string(250, 'b') + "\r\n" + std::string(251, 'c') + "\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredTextTest,
    testing::Combine(testing::Values(
        StoredCase{"PlainRecordsAsStored", kPlain + kLong + kLines, kPlain + kLong + kLines,
                   kPlain + kLong + kLines},
        StoredCase{"C0AndDel", "a\x1b[2J\x07\x7f" + std::string(1, '\0') + "z",
                   "a?[2J???z", "a?[2J???z"},
        // A lone CR would let the rest of the line overwrite its start; CR
        // LF is the records' line end. A CR at the very end has no LF.
        StoredCase{"LoneCr", "| x50\r|  Roti | x1|\r\r\n\n\r" + kLong + "\r",
                   "| x50?|  Roti | x1|?\r\n\n?" + kLong + "?",
                   "| x50?|  Roti | x1|?\r\n\n?" + kLong + "?"},
        // To the next multiple of 8 columns from the line start (after LF,
        // CR LF, or the text's start; not after a lone CR), counting one a
        // character shown: a code point on a UTF-8 screen, else a byte.
        StoredCase{"TabAsSpacesToTheNextStop",
                   "\tA\tBC\t|\r\n1234567\t|\n12345678\t|\nab\r\t|\x1b\t|\xc3\xa9\t|\xe2\x80\xae\t|",
                   "        A       BC      |\r\n1234567 |\n12345678        |\n"
                   "ab?     |?      |\xc3\xa9      |?      |",
                   "        A       BC      |\r\n1234567 |\n12345678        |\n"
                   "ab?     |?      |\xc3\xa9     |\xe2?\xae    |"},
        StoredCase{"TabAfterLongPlainText", kLong + "\t|" + kLines + "xy\t|",
                   kLong + "    |" + kLines + "xy      |", kLong + "    |" + kLines + "xy      |"},
        StoredCase{"RawC1", kLong + "\x9b" "31m\x85\x80", kLong + "?31m??", kLong + "?31m??"},
        StoredCase{"EncodedC1", "x\xc2\x9b" "2J\xc2\x80\xc2\x9f" + kLong, "x?2J??" + kLong,
                   "x\xc2?2J\xc2?\xc2?" + kLong},
        // U+00DB on a UTF-8 screen; on a screen of one byte a character, its
        // second byte is a CSI that would clear the screen.
        StoredCase{"LetterWhoseSecondByteIsCsi", "\xc3\x9b" "2J", "\xc3\x9b" "2J", "\xc3?2J"},
        // U+061C, U+200E and U+200F, U+202A to U+202E, U+2066 to U+2069: one
        // '?' each.
        StoredCase{"BidiControls",
                   "\xd8\x9c|\xe2\x80\x8e\xe2\x80\x8f|\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac"
                   "\xe2\x80\xad\xe2\x80\xae|\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
                   "?|??|?????|????",
                   "\xd8?|\xe2??\xe2??|\xe2?\xaa\xe2?\xab\xe2?\xac\xe2?\xad\xe2?\xae|"
                   "\xe2?\xa6\xe2?\xa7\xe2?\xa8\xe2?\xa9"},
        // Their neighbours U+061B, U+200D, U+2010, U+2029, U+202F, U+2065, U+206A.
        StoredCase{"NextToBidiControlsAsTyped",
                   "\xd8\x9b\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                   "\xd8\x9b\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
                   "\xd8?\xe2??\xe2??\xe2?\xa9\xe2?\xaf\xe2?\xa5\xe2?\xaa"},
        StoredCase{"ValidUtf8AsTyped", "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x8d\x9b\xf4\x8f\xbf\xbf",
                   "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x8d\x9b\xf4\x8f\xbf\xbf",
                   "\xc2\xa0\xc3\xa9\xe2?\xac\xf0???\xf4?\xbf\xbf"},
        // Lone continuation, overlong forms, a surrogate, past U+10FFFF,
        // bytes UTF-8 never uses: one '?' per byte.
        StoredCase{"InvalidUtf8BytePerByte", "\x80|\xc0\xaf|\xe0\x80\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xff",
                   "?|??|???|???|????|?", "?|\xc0\xaf|\xe0?\xaf|\xed\xa0?|\xf4???|\xff"},
        StoredCase{"CharacterCutShort", "\xe2\x82x\xf0\x9f\x8d", "??x???", "\xe2?x\xf0??"}),
                     testing::ValuesIn(PlainBlockChecks())),
    [](const auto& c) {
      return std::get<0>(c.param).name + std::string("_") + std::get<1>(c.param).name;
    });
// clang-format on

class LongStoredTextTest : public testing::TestWithParam<PlainBlockCheck> {
 protected:
  void SetUp() override {
    if (!GetParam().runs_here()) GTEST_SKIP() << CannotRunHere(GetParam());
  }
};

TEST_P(LongStoredTextTest, ShowsWhole) {
  std::string stored("a\r\n\tb\x1b[31m\x07\x7f\x00z\xc3\xa9", 16);
  stored += std::string(5000, '\x1b');  // longer than one piece
  for (bool utf8 : {true, false}) {
    ScriptedConsole console({});
    StoredTextPrinter printer(console, utf8, GetParam());
    printer.Print(stored);
    printer.Finish();
    EXPECT_EQ(console.shown, "a\r\n        b?[31m???z\xc3\xa9" + std::string(5000, '?'));
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, LongStoredTextTest, testing::ValuesIn(PlainBlockChecks()),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace order_console
