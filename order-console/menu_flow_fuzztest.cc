// Plays arbitrary input through one run of the menus, on data files in a
// temporary folder, and checks the run against a small model of it: what the
// bill file and the order history must gain, the exit status, and that no
// byte shown on the screen can drive a terminal or move back over text.
//
// Input: byte 0 sets the scene (below), byte 1 a number some scenes use,
// then the earlier history's bytes when the scene asks for them, then all that
// is typed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu_flow.h"
#include "order_files.h"
#include "test_records.h"
#include "test_util.h"

namespace order_console {
namespace {

constexpr uint8_t kBillHeld = 1 << 0;        // another console holds the bill file
constexpr uint8_t kHistoryMissing = 1 << 1;  // no order-history.txt
constexpr uint8_t kReadFailsAtEnd = 1 << 2;  // input fails instead of ending
constexpr int kHistoryKindShift = 3;         // 2 bits: a HistoryKind
constexpr int kChunkShift = 5;               // 3 bits: index into kChunkSizes
constexpr size_t kChunkSizes[8] = {0, 1, 2, 3, 7, 16, 50, 51};  // 0: all input in one read

enum HistoryKind {
  kEmpty,
  kOneBill,
  kGivenBytes,  // byte 1 bytes of the input
  kBillCut,     // empty; another program empties the bill file at read number byte 1
};

const std::string kEarlierBill = records::kHeader + records::Entry(2, 3, "1");

// The lines a console cuts from `input`: a line ends at CR LF, CR or LF, an
// answer keeps at most 50 bytes, and a last line without a line end counts
// when the input ends, not when it fails.
std::vector<std::string> Lines(std::string_view input, bool fails_at_end) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (size_t i = 0; i < input.size(); ++i) {
    char c = input[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      open = false;
      continue;
    }
    if (line.size() < 50) line += c;
    open = true;
  }
  if (open && !fails_at_end) lines.push_back(line);
  return lines;
}

struct Outcome {
  std::string bill_added;
  std::string history_added;
  int status = 0;
};

// What a run must do with `lines` typed, modelled on the menus as the
// operator knows them.
Outcome Model(const std::vector<std::string>& lines, uint8_t scene) {
  Outcome out;
  size_t next = 0;
  const std::string* answer = nullptr;
  int end_status = scene & kReadFailsAtEnd ? 1 : 0;
  auto read = [&] {
    if (next == lines.size()) return false;
    answer = &lines[next++];
    return true;
  };
  if (!read()) return {"", "", end_status};
  if (*answer == "1") {  // admin: every answer but 4 views the history
    while (read())
      if (*answer == "4") return out;
    out.status = end_status;
    return out;
  }
  if (scene & kBillHeld) return {"", "", 1};
  std::string bill = records::kHeader;
  for (;;) {
    if (!read()) break;
    if (*answer == "5") {
      out.bill_added = bill;
      if (scene & kHistoryMissing) return {bill, "", 1};
      return {bill, bill + records::kSeparator, 0};
    }
    if (*answer == "6") {
      out.bill_added = bill;
      return out;
    }
    // Anything but 1 to 4 shows the starters.
    int category =
        answer->size() == 1 && (*answer)[0] >= '1' && (*answer)[0] <= '4' ? (*answer)[0] - '0' : 1;
    if (!read()) break;
    std::string dish = *answer;
    if (!read()) break;
    if (dish.size() == 1 && dish[0] >= '1' && dish[0] <= '3')
      bill += records::Entry(category, dish[0] - '0', *answer);
  }
  out.bill_added = bill;
  out.status = end_status;
  return out;
}

// The offset of the first byte on `screen` that could drive a terminal or
// move the cursor back over text, or npos: no control character but LF and
// CR LF, DEL included. A UTF-8 screen must be valid UTF-8 without C1 controls
// (U+0080 to U+009F) or bidi controls (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069); a screen of one byte a character must have no
// byte 0x80 to 0x9F.
size_t UnsafeByte(std::string_view screen, bool utf8) {
  for (size_t i = 0; i < screen.size();) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(screen[k]); };
    unsigned char c = byte(i);
    if (c < 0x80 || !utf8) {
      bool line_end = c == '\n' || (c == '\r' && i + 1 < screen.size() && byte(i + 1) == '\n');
      if ((c < 0x20 && !line_end) || (c >= 0x7f && c <= 0x9f)) return i;
      ++i;
      continue;
    }
    size_t length;
    uint32_t code, least;
    if (c >= 0xc2 && c <= 0xdf) {
      length = 2, code = c & 0x1fu, least = 0x80;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3, code = c & 0x0fu, least = 0x800;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4, code = c & 0x07u, least = 0x10000;
    } else {
      return i;
    }
    if (i + length > screen.size()) return i;
    for (size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xc0) != 0x80) return i;
      code = code << 6 | (byte(i + k) & 0x3fu);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
        (code >= 0x80 && code <= 0x9f) || code == 0x061c || code == 0x200e || code == 0x200f ||
        (code >= 0x202a && code <= 0x202e) || (code >= 0x2066 && code <= 0x2069))
      return i;
    i += length;
  }
  return std::string_view::npos;
}

std::string Printable(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f && c != '\\') {
      shown += c;
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", u);
      shown += hex;
    }
  }
  return shown;
}

[[noreturn]] void Fault(const char* what, std::string_view expected, std::string_view actual) {
  fprintf(stderr, "%s\n  expected: %s\n  actual:   %s\n", what, Printable(expected).c_str(),
          Printable(actual).c_str());
  abort();
}

// A console whose bill file another program empties, not honouring the
// hold, as the console waits for a given read.
class CuttingConsole : public ScriptedConsole {
 public:
  CuttingConsole(std::vector<std::string> reads, std::string bill, size_t cut_at)
      : ScriptedConsole(std::move(reads)), bill_(std::move(bill)), cut_at_(cut_at) {}
  IoStatus Read(char* buffer, size_t capacity, size_t* count, std::string* err) override {
    if (++reads_ == cut_at_) std::filesystem::resize_file(bill_, 0);
    return ScriptedConsole::Read(buffer, capacity, count, err);
  }
  /// Whether the bill file was emptied.
  bool cut() const { return cut_at_ != 0 && reads_ >= cut_at_; }

 private:
  std::string bill_;
  size_t cut_at_;
  size_t reads_ = 0;
};

// One run as the program's entry makes it: its exit status, with its error
// line in the console's standard error.
int Run(Console& console, const DataPaths& paths) {
  OrderFiles files(paths, RecordOwner::kRunningUser);
  return ReportOutcome(console, RunMenuFlow(console, files));
}

}  // namespace
}  // namespace order_console

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace order_console;
  static ScopedTempDir dir;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  auto take = [&rest](size_t n) {
    std::string_view head = rest.substr(0, n);
    rest.remove_prefix(head.size());
    return head;
  };
  std::string_view scene_byte = take(1), number_byte = take(1);
  uint8_t scene = scene_byte.empty() ? 0 : static_cast<uint8_t>(scene_byte[0]);
  size_t number = number_byte.empty() ? 0 : static_cast<unsigned char>(number_byte[0]);
  auto history_kind = static_cast<HistoryKind>((scene >> kHistoryKindShift) & 3);
  std::string history_before;
  if (history_kind == kOneBill) history_before = kEarlierBill + records::kSeparator;
  if (history_kind == kGivenBytes) history_before = take(number);
  std::string_view input = rest;

  DataPaths paths(dir.path().string());
  WriteFileBytes(paths.bill, kEarlierBill);
  WriteFileBytes(paths.history,
                 scene & kHistoryMissing ? std::nullopt : std::optional(history_before));
  HeldFile other;
  std::string err;
  if (scene & kBillHeld && other.Open(paths.bill, Hold::kExclusive, &err) != IoStatus::kOk)
    Fault("cannot hold the bill file", "", err);

  std::vector<std::string> reads;
  size_t chunk = kChunkSizes[scene >> kChunkShift];
  for (size_t at = 0; at < input.size(); at += chunk ? chunk : input.size())
    reads.emplace_back(input.substr(at, chunk ? chunk : input.size()));
  CuttingConsole console(reads, paths.bill, history_kind == kBillCut ? number : 0);
  console.fail_at_end = scene & kReadFailsAtEnd;
  int status = Run(console, paths);
  other.Close();

  const std::string& error = console.errors;
  if (status == 0 ? !error.empty()
                  : error.rfind("order-console: ", 0) != 0 || error.find('\n') != error.size() - 1)
    Fault("error line: one when the status is 1, else none", "", error);
  size_t unsafe = UnsafeByte(console.shown, ScreenReadsUtf8());
  if (unsafe != std::string_view::npos)
    Fault("screen byte that can drive a terminal", "",
          std::string_view(console.shown).substr(unsafe > 20 ? unsafe - 20 : 0, 40));
  // A bill file changed behind the console's back has no model: the run must
  // only end cleanly.
  if (console.cut()) return 0;

  Outcome expected = Model(Lines(input, scene & kReadFailsAtEnd), scene);
  if (status != expected.status)
    Fault("exit status", std::to_string(expected.status), std::to_string(status));
  std::string bill_after = ReadFileBytes(paths.bill).value_or("(missing)");
  if (bill_after != kEarlierBill + expected.bill_added)
    Fault("bill file", kEarlierBill + expected.bill_added, bill_after);
  if (!(scene & kHistoryMissing)) {
    std::string history_after = ReadFileBytes(paths.history).value_or("(missing)");
    if (history_after != history_before + expected.history_added)
      Fault("order history", history_before + expected.history_added, history_after);
  }
  return 0;
}
