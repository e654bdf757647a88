#ifndef ORDER_CONSOLE_STORED_TEXT_H_
#define ORDER_CONSOLE_STORED_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform.h"

namespace order_console {

struct PlainBlockCheck;

/// Shows text read back from a data file so that stored bytes cannot drive
/// the screen or move the cursor over other text: C0 controls (a lone CR
/// included) and DEL show as '?', CR LF stays, a TAB shows as the spaces to
/// the next tab stop. On a UTF-8 screen, C1 controls, bidi and other format
/// controls and bytes that are not UTF-8 show as '?'; on a screen of one byte
/// a character, bytes 0x80 to 0x9F do. Text may come in pieces; a character
/// or CR LF split between two shows whole.
class StoredTextPrinter {
 public:
  /// Shows on `console`, a screen that reads UTF-8 or one byte a character.
  StoredTextPrinter(Console& console, bool screen_reads_utf8);
  /// As above, with the given build of the fast check of plain text
  /// (stored_text_blocks.h) rather than the one picked for this processor.
  StoredTextPrinter(Console& console, bool screen_reads_utf8, const PlainBlockCheck& blocks)
      : console_(console), utf8_(screen_reads_utf8), blocks_(blocks) {}
  /// Shows the next piece of the text.
  void Print(std::string_view piece);
  /// Shows what is left of a character or a CR the text ended inside of, as '?'.
  void Finish();

 private:
  template <bool kUtf8>
  void Show(std::string_view piece);

  Console& console_;
  const bool utf8_;
  const PlainBlockCheck& blocks_;
  size_t column_ = 0;    // characters shown since the last line start, for TAB
  std::string shown_;    // the piece as shown, when it needs replacing
  std::string partial_;  // the start of a character, or a CR, the last piece ended inside of
};

/// Shows `text` read back from a data file, as StoredTextPrinter does.
void PrintStoredText(Console& console, std::string_view text, bool screen_reads_utf8);

}  // namespace order_console

#endif  // ORDER_CONSOLE_STORED_TEXT_H_
