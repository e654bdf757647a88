/*
 * Builds expected record text from a generated table of named texts, and parses bill and history
 * files strictly into RecordBill lists. A Reader walks the bytes with a single position; each step
 * either consumes exact text or fails with the byte offset and what was expected. Bills are a
 * header followed by entries, and history bills also end with a separator.
 */
#include "test_records.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>

#include "test_records_text.h"  // kRecordTexts, made by CMake from test_records.txt

namespace order_console {

namespace records {

const std::string& Text(std::string_view name) {
  // The map is built once on first use. std::less<> lets find take a string_view without copying
  // it.
  static const std::map<std::string, std::string, std::less<>> texts(std::begin(kRecordTexts),
                                                                     std::end(kRecordTexts));
  auto found = texts.find(name);
  if (found == texts.end()) {
    fprintf(stderr, "test_records.txt has no text named %.*s\n", static_cast<int>(name.size()),
            name.data());
    // An unknown name stops the whole test run instead of comparing against empty text.
    abort();
  }
  return found->second;
}

std::string DishLine(int category, int dish) {
  // Example: DishLine(3, 1) looks up "dish_line_3_1".
  return Text("dish_line_" + std::to_string(category) + "_" + std::to_string(dish));
}

std::string Entry(const std::string& dish_line, const std::string& quantity) {
  // The same layout Reader::Entry accepts.
  return dish_line + " x" + quantity + "|" + kBorder;
}

}  // namespace records

namespace {

using records::kBorder;
using records::kHeader;
using records::kSeparator;

constexpr std::string_view kLineStart = "\r\n|  ";
// The 28 bytes are the 5 of kLineStart, the 22-byte name, and the closing "|".
constexpr size_t kDishLineSize = 28;
constexpr size_t kNameSize = 22;
constexpr size_t kMaxQuantity = 50;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool AtEnd() const { return at_ == bytes_.size(); }
  // substr clamps at the end, so at the end of the bytes any non-empty text is not next.
  bool Next(std::string_view text) const { return bytes_.substr(at_, text.size()) == text; }
  size_t at() const { return at_; }

  bool Fail(const std::string& what, std::string* err) const {
    *err = "at byte " + std::to_string(at_) + " of " + std::to_string(bytes_.size()) +
           ": expected " + what;
    return false;
  }

  bool Take(std::string_view text, const std::string& what, std::string* err) {
    if (!Next(text)) return Fail(what, err);
    at_ += text.size();
    return true;
  }

  // A dish line, " x", the quantity (no CR or LF, at most 50 bytes), "|" and
  // the entry border.
  bool Entry(RecordEntry* entry, std::string* err) {
    std::string_view line = bytes_.substr(at_, kDishLineSize);
    if (line.size() != kDishLineSize || line.substr(0, kLineStart.size()) != kLineStart ||
        line.back() != '|')
      return Fail("a dish line", err);
    for (char c : line.substr(kLineStart.size(), kNameSize))
      if (c == '\r' || c == '\n' || c == '|') return Fail("a dish name", err);
    entry->dish_line = line;
    at_ += kDishLineSize;
    if (!Take(" x", "\" x\" after the dish line", err)) return false;
    size_t line_end = bytes_.find("\r\n", at_);
    // The quantity runs up to the next CRLF, whose preceding byte must be "|". Example: from
    // "4|\r\n...", line_end is at "\r" and the quantity is "4".
    if (line_end == std::string_view::npos || line_end == at_ || bytes_[line_end - 1] != '|')
      return Fail("a quantity, \"|\" and the entry border", err);
    std::string_view quantity = bytes_.substr(at_, line_end - 1 - at_);
    if (quantity.size() > kMaxQuantity) return Fail("a quantity of at most 50 bytes", err);
    // A lone CR or LF before the first CRLF would otherwise pass.
    if (quantity.find_first_of("\r\n") != std::string_view::npos)
      return Fail("a quantity without line ends", err);
    entry->quantity = quantity;
    at_ = line_end;
    return Take(kBorder, "the entry border", err);
  }

  // A header and the entries behind it.
  bool Bill(RecordBill* bill, std::string* err) {
    size_t start = at_;
    if (!Take(kHeader, "the bill header", err)) return false;
    // Entries go on while a line start follows; anything else ends the bill, and the caller then
    // expects a header, a separator, or the end.
    while (Next(kLineStart)) {
      RecordEntry entry;
      if (!Entry(&entry, err)) return false;
      bill->entries.push_back(std::move(entry));
    }
    // The bill's bytes run from its header to its last entry border.
    bill->bytes = bytes_.substr(start, at_ - start);
    return true;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

}  // namespace

bool ParseBillFile(std::string_view bytes, std::vector<RecordBill>* bills, std::string* err) {
  bills->clear();
  Reader reader(bytes);
  while (!reader.AtEnd()) {
    RecordBill bill;
    if (!reader.Bill(&bill, err)) return false;
    bills->push_back(std::move(bill));
  }
  return true;
}

// Empty bytes give no bills and true; each bill must be followed by the separator.
bool ParseHistoryFile(std::string_view bytes, std::vector<RecordBill>* bills, std::string* err) {
  bills->clear();
  Reader reader(bytes);
  while (!reader.AtEnd()) {
    RecordBill bill;
    if (!reader.Bill(&bill, err) || !reader.Take(kSeparator, "the history separator", err))
      return false;
    bills->push_back(std::move(bill));
  }
  return true;
}

}  // namespace order_console
