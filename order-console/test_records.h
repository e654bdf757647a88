#ifndef ORDER_CONSOLE_TEST_RECORDS_H_
#define ORDER_CONSOLE_TEST_RECORDS_H_

#include <string>
#include <string_view>
#include <vector>

// A strict reader of the two data files, for tests that must tell whole
// records from torn ones after a fault, a kill or a fuzzed run.

namespace order_console {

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
