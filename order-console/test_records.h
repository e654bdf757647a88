#ifndef ORDER_CONSOLE_TEST_RECORDS_H_
#define ORDER_CONSOLE_TEST_RECORDS_H_

#include <string>
#include <string_view>
#include <vector>

// The two data files' records as the tests know them: their texts, and a
// strict reader for tests that must tell whole records from torn ones after a
// fault, a kill or a fuzzed run.

namespace order_console {

/// The records' texts, from test_records.txt, which the shell and Python
/// tests read too: written out there rather than taken from the program, so
/// that a change to the program's bytes fails the tests that read them.
namespace records {

/// The bytes of the text `name` in test_records.txt; ends the program, saying
/// so, when there is none of that name.
const std::string& Text(std::string_view name);

/// Opens each bill.
inline const std::string kHeader = Text("bill_header");
/// Closes each bill entry.
inline const std::string kBorder = Text("bill_border");
/// Follows each bill archived in the order history.
inline const std::string kSeparator = Text("history_separator");
/// The reference order: what is typed, one answer a line, and the bill it
/// leaves in bill.txt.
inline const std::string kOrderAnswers = Text("order_answers");
inline const std::string kOrderBill = Text("order_bill");

/// The 28-byte line of dish `dish` in category `category`, both counted from 1.
std::string DishLine(int category, int dish);

/// One bill entry: `dish_line`, " x", the quantity as typed, "|" and the border.
std::string Entry(const std::string& dish_line, const std::string& quantity);

/// One bill entry of dish `dish` in category `category`, both counted from 1.
inline std::string Entry(int category, int dish, const std::string& quantity) {
  return Entry(DishLine(category, dish), quantity);
}

}  // namespace records

/// One bill entry as stored: the 28-byte dish line and the quantity as typed.
struct RecordEntry {
  std::string dish_line;
  std::string quantity;
};

/// One bill: a header and its entries, with the exact bytes they take.
struct RecordBill {
  std::string bytes;
  std::vector<RecordEntry> entries;
};

/// Reads the bill file: bills one behind the other, each a header and zero or
/// more entries. False at the first byte that is not part of a whole record,
/// with `err` saying where and what was expected; `bills` then holds the
/// whole bills before it.
bool ParseBillFile(std::string_view bytes, std::vector<RecordBill>* bills, std::string* err);

/// Reads the order history: archived bills, each a header, its entries and
/// the separator. False at the first byte that is not part of a whole record.
bool ParseHistoryFile(std::string_view bytes, std::vector<RecordBill>* bills, std::string* err);

}  // namespace order_console

#endif  // ORDER_CONSOLE_TEST_RECORDS_H_
