#include "order_files.h"

#include <algorithm>

namespace order_console {

namespace {

// How long an order console waits for another one's hold on the history:
// an archive or one read of a view takes milliseconds.
constexpr int kHoldWaitMs = 2000;
constexpr int kHoldRetryMs = 10;

// The history view reads and shows the file in pieces of this size.
constexpr size_t kViewPiece = 128 * 1024;

constexpr char kChanged[] = "changed by another program during this order";

std::string Join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != kPathSeparator) path += kPathSeparator;
  path += name;
  return path;
}

}  // namespace

std::string BillEntry(std::string_view dish_line, std::string_view quantity) {
  std::string entry;
  entry.reserve(dish_line.size() + quantity.size() + 3 + kEntryBorder.size());
  entry.append(dish_line).append(" x").append(quantity).append("|").append(kEntryBorder);
  return entry;
}

DataPaths::DataPaths(std::string_view base_dir) {
  std::string folder = Join(base_dir, "file handling");
  bill = Join(folder, "bill.txt");
  history = Join(folder, "order-history.txt");
}

bool OrderFiles::Fail(const std::string& path, const std::string& reason, std::string* err) const {
  *err = path + ": " + reason;
  return false;
}

// Each other name is a way to the record that its folder's permissions do
// not guard: the administrator is told how to find and remove them.
void OrderFiles::Note(const std::string& path, const HeldFile& file, bool* noted) {
  uint64_t others = file.other_names();
  if (*noted || others == 0) return;
  *noted = true;
  bool one = others == 1;
  notes_.push_back(path + ": has " +
                   (one ? "another name" : std::to_string(others) + " other names") +
                   " besides this one (" + (one ? "a hard link" : "hard links") +
                   " made elsewhere); an administrator should find " + (one ? "it" : "them") +
                   " (" + kFindOtherNames + ") and remove " + (one ? "it" : "them"));
}

bool OrderFiles::OpenHistory(HeldFile* history, Hold hold, std::string* err) {
  std::string reason;
  IoStatus status = history->Open(paths_.history, hold, &reason);
  for (int waited = 0; status == IoStatus::kHeld && waited < kHoldWaitMs; waited += kHoldRetryMs) {
    SleepMilliseconds(kHoldRetryMs);
    status = history->Open(paths_.history, hold, &reason);
  }
  if (status != IoStatus::kOk) return Fail(paths_.history, reason, err);
  Note(paths_.history, *history, &history_noted_);
  return true;
}

bool OrderFiles::OpenBill(std::string* err) {
  std::string reason;
  if (bill_.Open(paths_.bill, Hold::kExclusive, &reason) != IoStatus::kOk)
    return Fail(paths_.bill, reason, err);
  Note(paths_.bill, bill_, &bill_noted_);
  return true;
}

// This run's records lie end to end from bill_start_; a file of another size
// was changed by a program that ignores the hold.
bool OrderFiles::AppendToBill(std::string_view record, std::string* err) {
  std::string reason;
  uint64_t size = 0;
  if (!bill_.is_open()) return Fail(paths_.bill, "not open", err);
  if (bill_.Size(&size, &reason) != IoStatus::kOk) return Fail(paths_.bill, reason, err);
  if (size != bill_end_) return Fail(paths_.bill, kChanged, err);
  if (bill_.Append(record, &reason) != IoStatus::kOk) return Fail(paths_.bill, reason, err);
  bill_end_ += record.size();
  return true;
}

bool OrderFiles::AppendBillHeader(std::string* err) {
  std::string reason;
  if (!bill_.is_open()) return Fail(paths_.bill, "not open", err);
  if (bill_.Size(&bill_start_, &reason) != IoStatus::kOk) return Fail(paths_.bill, reason, err);
  bill_end_ = bill_start_;
  return AppendToBill(kBillHeader, err);
}

bool OrderFiles::AppendBillEntry(std::string_view dish_line, std::string_view quantity,
                                 std::string* err) {
  return AppendToBill(BillEntry(dish_line, quantity), err);
}

bool OrderFiles::FinishBill(std::string* bill, std::string* err) {
  std::string reason;
  uint64_t end = 0;
  if (!bill_.is_open()) return Fail(paths_.bill, "not open", err);
  if (bill_.Size(&end, &reason) != IoStatus::kOk) return Fail(paths_.bill, reason, err);
  if (end != bill_end_) return Fail(paths_.bill, kChanged, err);
  bill->resize(static_cast<size_t>(end - bill_start_));
  size_t done = 0;
  while (done < bill->size()) {
    size_t count = 0;
    if (bill_.ReadAt(bill_start_ + done, bill->data() + done, bill->size() - done, &count,
                     &reason) != IoStatus::kOk)
      return Fail(paths_.bill, reason, err);
    if (count == 0) return Fail(paths_.bill, kChanged, err);
    done += count;
  }
  return true;
}

bool OrderFiles::ArchiveBill(std::string_view bill, std::string* err) {
  std::string reason;
  HeldFile history(owner_);
  bool archived = OpenHistory(&history, Hold::kExclusive, err);
  if (archived) {
    std::string record;
    record.reserve(bill.size() + kHistorySeparator.size());
    record.append(bill).append(kHistorySeparator);
    archived =
        history.Append(record, &reason) == IoStatus::kOk || Fail(paths_.history, reason, err);
  }
  history.Close();
  bill_.Close();
  return archived;
}

bool OrderFiles::ReadOrderHistory(const std::function<void(std::string_view)>& show,
                                  std::string* err) {
  std::string reason;
  std::string piece(kViewPiece, '\0');
  // Appends are whole and made under an exclusive hold, so the size seen
  // under a shared one covers whole records only, and those never change:
  // the hold is needed to learn the size, and to read only where the open
  // file itself is the hold.
  HeldFile history(owner_);
  bool held = false;
  uint64_t size = 0;
  for (uint64_t offset = 0; offset == 0 || offset < size;) {
    if (!history.is_open()) {
      if (!OpenHistory(&history, Hold::kShared, err)) return false;
      held = true;
      if (offset == 0 && history.Size(&size, &reason) != IoStatus::kOk)
        return Fail(paths_.history, reason, err);
    }
    size_t count = 0;
    size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - offset));
    if (want > 0 && history.ReadAt(offset, piece.data(), want, &count, &reason) != IoStatus::kOk)
      return Fail(paths_.history, reason, err);
    if (held) {  // never held while the screen is written
      if (!history.Unhold()) history.Close();
      held = false;
    }
    if (count == 0) return true;  // empty, or cut short by another program
    show({piece.data(), count});
    offset += count;
  }
  return true;
}

}  // namespace order_console
