#ifndef ORDER_CONSOLE_STORED_TEXT_H_
#define ORDER_CONSOLE_STORED_TEXT_H_

#include <string>
#include <string_view>

#include "platform.h"

namespace order_console {

/// Shows text read back from a data file so that stored bytes cannot drive
/// the screen: control characters but CR, LF and TAB show as '?' (on a UTF-8
/// screen C1 controls too, raw or encoded, and bytes that are not UTF-8).
/// Text may come in pieces; a character split between two shows whole.
class StoredTextPrinter {
 public:
  explicit StoredTextPrinter(Console& console) : console_(console) {}
  /// Shows the next piece of the text.
  void Print(std::string_view piece);
  /// Shows what is left of a character the text ended inside of, as '?'.
  void Finish();

 private:
  Console& console_;
  std::string shown_;    // the piece as shown, when it needs replacing
  std::string partial_;  // the start of a character the last piece ended inside of
};

/// Shows `text` read back from a data file, as StoredTextPrinter does.
void PrintStoredText(Console& console, std::string_view text);

}  // namespace order_console

#endif  // ORDER_CONSOLE_STORED_TEXT_H_
