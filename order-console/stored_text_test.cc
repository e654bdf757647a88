// Stored text on the screen: what a terminal could act on shows as '?'.

#include "stored_text.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace order_console {
namespace {

struct StoredCase {
  const char* name;
  std::string stored;
  std::string on_utf8_screen;  // at a terminal
  std::string on_code_page;    // at the Windows console: C0 and DEL only
};

void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class StoredTextTest : public testing::TestWithParam<StoredCase> {
 protected:
  const std::string& Expected() const {
    return ScreenReadsUtf8() ? GetParam().on_utf8_screen : GetParam().on_code_page;
  }
};

// Every way of cutting the text into two pieces shows the same.
TEST_P(StoredTextTest, ShowsTheSameWhereverThePiecesSplit) {
  const std::string& stored = GetParam().stored;
  for (size_t cut = 0; cut <= stored.size(); ++cut) {
    ScriptedConsole console({});
    StoredTextPrinter printer(console);
    printer.Print(std::string_view(stored).substr(0, cut));
    printer.Print(std::string_view(stored).substr(cut));
    printer.Finish();
    EXPECT_EQ(console.shown, Expected()) << "cut at " << cut;
  }
}

const std::string kPlain = "\r\n|  Roti                  | x4|\r\n\t";
const std::string kLong(300, 'a');  // longer than a block of the fast check

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, StoredTextTest,
    testing::Values(
        StoredCase{"PlainRecordsAsStored", kPlain + kLong, kPlain + kLong, kPlain + kLong},
        StoredCase{"C0AndDel", "a\x1b[2J\x07\x7f" + std::string(1, '\0') + "z",
                   "a?[2J???z", "a?[2J???z"},
        StoredCase{"RawC1", kLong + "\x9b" "31m\x85\x80", kLong + "?31m??",
                   kLong + "\x9b" "31m\x85\x80"},
        StoredCase{"EncodedC1", "x\xc2\x9b" "2J\xc2\x80\xc2\x9f" + kLong, "x?2J??" + kLong,
                   "x\xc2\x9b" "2J\xc2\x80\xc2\x9f" + kLong},
        StoredCase{"ValidUtf8AsTyped", "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x8d\x9b\xf4\x8f\xbf\xbf",
                   "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x8d\x9b\xf4\x8f\xbf\xbf",
                   "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x8d\x9b\xf4\x8f\xbf\xbf"},
        // Lone continuation, overlong forms, a surrogate, past U+10FFFF,
        // bytes UTF-8 never uses: one '?' per byte.
        StoredCase{"InvalidUtf8BytePerByte", "\x80|\xc0\xaf|\xe0\x80\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xff",
                   "?|??|???|???|????|?", "\x80|\xc0\xaf|\xe0\x80\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xff"},
        StoredCase{"CharacterCutShort", "\xe2\x82x\xf0\x9f\x8d", "??x???", "\xe2\x82x\xf0\x9f\x8d"}),
    [](const testing::TestParamInfo<StoredCase>& c) { return c.param.name; });
// clang-format on

// Pieces of one byte each, as a worst case for characters split between them.
TEST(StoredTextPrinterTest, CharacterSplitOverManyPieces) {
  ScriptedConsole console({});
  StoredTextPrinter printer(console);
  for (char c : std::string("\xf0\x9f\x8d\x9b\xc2\x9b\xe2\x82")) printer.Print(std::string(1, c));
  printer.Finish();
  EXPECT_EQ(console.shown,
            ScreenReadsUtf8() ? "\xf0\x9f\x8d\x9b???" : "\xf0\x9f\x8d\x9b\xc2\x9b\xe2\x82");
}

TEST(PrintStoredTextTest, ShowsControlBytesButLineEndsAndTabsAsQuestionMarks) {
  ScriptedConsole console({});
  std::string stored("a\r\n\tb\x1b[31m\x07\x7f\x00z\xc3\xa9", 16);
  stored += std::string(5000, '\x1b');  // longer than one piece
  PrintStoredText(console, stored);
  EXPECT_EQ(console.shown, "a\r\n\tb?[31m???z\xc3\xa9" + std::string(5000, '?'));
}

}  // namespace
}  // namespace order_console
