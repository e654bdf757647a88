#ifndef ORDER_CONSOLE_ORDER_FILES_H_
#define ORDER_CONSOLE_ORDER_FILES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace order_console {

/// Opens the bill with the current run's first line.
constexpr std::string_view kBillHeader = "\r\n+-------Generated Bill-------+";
/// Closes every bill entry.
constexpr std::string_view kEntryBorder = "\r\n+----------------------------+";
/// Follows each bill archived in the order history.
constexpr std::string_view kHistorySeparator =
    "\r\n********************************************************";

/// The bytes of one bill entry: the dish's line, " x", the quantity as typed, "|" and the border.
std::string BillEntry(std::string_view dish_line, std::string_view quantity);

/// Where the data files lie: `<base>/file handling/bill.txt` and `.../order-history.txt`.
struct DataPaths {
  /// The paths inside the base folder `base_dir`.
  explicit DataPaths(std::string_view base_dir);
  std::string bill;
  std::string history;
};

/// The bill file and the order history of one run. The bill file is held
/// from OpenBill() until the bill is archived, so one order is taken at a
/// time and bills reach the history in the order they were taken. Every
/// record is appended whole or not at all. Every failing operation returns
/// false and fills `err` with "<path>: <reason>".
class OrderFiles {
 public:
  /// The files at `paths`, which must belong to `owner`.
  OrderFiles(DataPaths paths, RecordOwner owner)
      : paths_(std::move(paths)), owner_(owner), bill_(owner) {}

  /// Opens and holds the bill file for appending.
  bool OpenBill(std::string* err);
  /// Appends the bill header, which starts this run's bill.
  bool AppendBillHeader(std::string* err);
  /// Appends one entry to the bill.
  bool AppendBillEntry(std::string_view dish_line, std::string_view quantity, std::string* err);
  /// Reads back this run's bill, from its header to the end of the file; the
  /// bill file stays held.
  bool FinishBill(std::string* bill, std::string* err);
  /// Appends `bill` and the separator to the order history, flushed, then
  /// releases the bill file. Waits up to two seconds while another order
  /// console holds the history.
  bool ArchiveBill(std::string_view bill, std::string* err);
  /// Passes the order history as it was when the view began, piece by piece,
  /// to `show`. The history is held, shared with other views, only while a
  /// piece is read, never while `show` runs, so a slow screen delays no
  /// archive; an archive in progress is waited for.
  bool ReadOrderHistory(const std::function<void(std::string_view)>& show, std::string* err);
  /// What is amiss with files that opened all the same, "<path>: <note>",
  /// one per file however often it was opened, in the order they were met.
  const std::vector<std::string>& notes() const { return notes_; }

 private:
  bool Fail(const std::string& path, const std::string& reason, std::string* err) const;
  bool AppendToBill(std::string_view record, std::string* err);
  // Opens the history, waiting up to two seconds while another console holds it.
  bool OpenHistory(HeldFile* history, Hold hold, std::string* err);
  void Note(const std::string& path, const HeldFile& file, bool* noted);

  DataPaths paths_;
  RecordOwner owner_;
  std::vector<std::string> notes_;
  bool bill_noted_ = false;
  bool history_noted_ = false;
  HeldFile bill_;
  uint64_t bill_start_ = 0;  // where this run's header begins
  uint64_t bill_end_ = 0;    // where this run's last record ends
};

}  // namespace order_console

#endif  // ORDER_CONSOLE_ORDER_FILES_H_
