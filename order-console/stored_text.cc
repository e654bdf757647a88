#include "stored_text.h"

#include <algorithm>
#include <iterator>

#include "stored_text_blocks.h"

namespace order_console {

namespace {

// Stored text is almost all plain ASCII, so it is checked a block at a time
// with a test the compiler turns into vector instructions, and a piece with
// nothing to replace is written as it is.
constexpr size_t kBlock = 256;

// A TAB shows as spaces up to the next multiple of this column.
constexpr size_t kTabWidth = 8;

// Code points a UTF-8 screen is never given: C1 controls, which a terminal
// acts on (U+009B starts a command), and the bidi and format controls, which
// reorder or hide the text around them.
struct CodeRange {
  char32_t first, last;
};
constexpr CodeRange kReplacedCodePoints[] = {
    {0x0080, 0x009f},  // C1 controls
    {0x061c, 0x061c},  // ARABIC LETTER MARK
    {0x200e, 0x200f},  // LEFT-TO-RIGHT MARK, RIGHT-TO-LEFT MARK
    {0x202a, 0x202e},  // the embeddings, overrides and their end
    {0x2066, 0x2069},  // the isolates and their end
};

// Whether `c` shows as it is whatever follows it: printable ASCII, LF, and on
// a screen of one byte a character, the bytes from 0xA0.
template <bool kUtf8>
bool Plain(unsigned char c) {
  return (c >= 0x20 && c < 0x7f) || c == '\n' || (!kUtf8 && c >= 0xa0);
}

// How many bytes at the start of `bytes`, in whole blocks, are Plain or the
// CR of a CR LF. LF and such a CR are lifted above the controls, and on a
// screen of one byte a character DEL to 0x9F pushed to the top, so that one
// minimum and one maximum per block tell; the loop has no branch and
// vectorizes. The byte after a block is read too, for a CR at its end.
template <bool kUtf8>
[[gnu::always_inline]] inline size_t PlainBlocksOf(const unsigned char* bytes, size_t size) {
  size_t at = 0;
  for (; size - at > kBlock; at += kBlock) {
    unsigned char lowest = 0xff, highest = 0;
    for (size_t i = 0; i < kBlock; ++i) {
      unsigned char c = bytes[at + i], next = bytes[at + i + 1];
      auto lift = static_cast<unsigned char>(((c == '\n') | ((c == '\r') & (next == '\n'))) << 5);
      lowest = std::min(lowest, static_cast<unsigned char>(c | lift));
      auto top =
          static_cast<unsigned char>(static_cast<unsigned char>(c - 0x7f) <= 0x20 ? 0xff : 0);
      highest = std::max(highest, kUtf8 ? c : top);
    }
    if (lowest < 0x20 || highest >= 0x7f) break;
  }
  return at;
}

bool RunsAnywhere() { return true; }

size_t PortableUtf8Blocks(const unsigned char* bytes, size_t size) {
  return PlainBlocksOf<true>(bytes, size);
}

size_t PortableCodePageBlocks(const unsigned char* bytes, size_t size) {
  return PlainBlocksOf<false>(bytes, size);
}

// On x86-64 Linux an AVX2 build too, for processors that have it: twice the
// bytes per instruction. (MinGW's GCC does not keep the stack aligned for
// AVX spills.)
#if defined(__x86_64__) && defined(__linux__)
bool HasAvx2() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) size_t Avx2Utf8Blocks(const unsigned char* bytes, size_t size) {
  return PlainBlocksOf<true>(bytes, size);
}

__attribute__((target("avx2"))) size_t Avx2CodePageBlocks(const unsigned char* bytes, size_t size) {
  return PlainBlocksOf<false>(bytes, size);
}
#endif

constexpr PlainBlockCheck kPlainBlockChecks[] = {
    {"portable", RunsAnywhere, PortableUtf8Blocks, PortableCodePageBlocks},
#if defined(__x86_64__) && defined(__linux__)
    {"AVX2", HasAvx2, Avx2Utf8Blocks, Avx2CodePageBlocks},
#endif
};

// How many bytes at the start of `bytes` show as they are.
template <bool kUtf8>
size_t PlainPrefix(const PlainBlockCheck& blocks, const unsigned char* bytes, size_t size) {
  size_t at = kUtf8 ? blocks.utf8(bytes, size) : blocks.code_page(bytes, size);
  while (at < size &&
         (Plain<kUtf8>(bytes[at]) || (bytes[at] == '\r' && at + 1 < size && bytes[at + 1] == '\n')))
    ++at;
  return at;
}

// Moves `column` past `plain`, text that shows as it is: one column a byte.
void Advance(std::string_view plain, size_t* column) {
  size_t line_end = plain.rfind('\n');
  *column =
      line_end == std::string_view::npos ? *column + plain.size() : plain.size() - line_end - 1;
}

// Shows the character at the start of `bytes` into `shown`, moving `column`
// past it, and gives the number of bytes it took, or 0 when `bytes` ends
// inside a character or right after a CR.
template <bool kUtf8>
size_t ShowCharacter(const unsigned char* bytes, size_t size, std::string* shown, size_t* column) {
  auto show = [shown, column](std::string_view text, size_t used) {
    shown->append(text);
    ++*column;
    return used;
  };
  unsigned char c = bytes[0];
  if (Plain<kUtf8>(c)) {
    *shown += static_cast<char>(c);
    *column = c == '\n' ? 0 : *column + 1;
    return 1;
  }
  if (c == '\r') {
    if (size == 1) return 0;                    // the LF may start the next piece
    if (bytes[1] != '\n') return show("?", 1);  // it would move back over the line
    shown->append("\r\n");
    *column = 0;
    return 2;
  }
  if (c == '\t') {
    // Spaces, so that it moves the cursor no further than they would.
    size_t spaces = kTabWidth - *column % kTabWidth;
    shown->append(spaces, ' ');
    *column += spaces;
    return 1;
  }
  // C0 controls, DEL, and on a screen of one byte a character 0x80 to 0x9F.
  if (!kUtf8 || c < 0x80) return show("?", 1);
  // The length of the character and the range of its second byte, which
  // also rules out overlong forms, surrogates and code points past U+10FFFF.
  size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;
  if (c >= 0xc2 && c <= 0xdf) {
    length = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    length = 3;
    if (c == 0xe0) low = 0xa0;
    if (c == 0xed) high = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    length = 4;
    if (c == 0xf0) low = 0x90;
    if (c == 0xf4) high = 0x8f;
  } else {  // a continuation byte alone, or a byte UTF-8 never uses
    return show("?", 1);
  }
  char32_t code = c & (0x7f >> length);
  for (size_t i = 1; i < length; ++i) {
    if (i == size) return 0;
    unsigned char next = bytes[i];
    // The lead byte; what follows is looked at on its own.
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) return show("?", 1);
    code = code << 6 | (next & 0x3f);
  }
  bool replaced = std::any_of(std::begin(kReplacedCodePoints), std::end(kReplacedCodePoints),
                              [code](CodeRange r) { return code >= r.first && code <= r.last; });
  return show(replaced ? "?" : std::string_view(reinterpret_cast<const char*>(bytes), length),
              length);
}

}  // namespace

std::span<const PlainBlockCheck> PlainBlockChecks() { return kPlainBlockChecks; }

const PlainBlockCheck& ChosenPlainBlockCheck() {
  static const PlainBlockCheck& chosen =
      *std::find_if(std::rbegin(kPlainBlockChecks), std::rend(kPlainBlockChecks),
                    [](const PlainBlockCheck& check) { return check.runs_here(); });
  return chosen;
}

StoredTextPrinter::StoredTextPrinter(Console& console, bool screen_reads_utf8)
    : StoredTextPrinter(console, screen_reads_utf8, ChosenPlainBlockCheck()) {}

// Shows `piece` after a character or CR started by `partial_`, leaving in
// `partial_` the start of one the piece ends inside of. Writes the piece
// untouched when none of it needs replacing.
template <bool kUtf8>
void StoredTextPrinter::Show(std::string_view piece) {
  shown_.clear();
  if (!partial_.empty()) {
    // Finish the character the last piece ended inside of.
    std::string head = partial_;
    head.append(piece.substr(0, 3));
    auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    size_t at = 0;
    while (at < partial_.size()) {
      size_t used = ShowCharacter<kUtf8>(bytes + at, head.size() - at, &shown_, &column_);
      if (used == 0) {  // the piece is too short to finish it
        partial_ = head.substr(at);
        console_.Write(shown_);
        return;
      }
      at += used;
    }
    piece.remove_prefix(at - partial_.size());
    partial_.clear();
  }

  auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  size_t size = piece.size();
  size_t at = PlainPrefix<kUtf8>(blocks_, bytes, size);
  Advance(piece.substr(0, at), &column_);
  if (at == size && shown_.empty()) {
    console_.Write(piece);
    return;
  }
  shown_.append(piece.data(), at);
  while (at < size) {
    // A block that needs a look is shown character by character, then the
    // text behind it is checked again.
    size_t block_end = std::min(size, at + kBlock);
    while (at < block_end) {
      size_t used = ShowCharacter<kUtf8>(bytes + at, size - at, &shown_, &column_);
      if (used == 0) {
        partial_.assign(piece.substr(at));
        console_.Write(shown_);
        return;
      }
      at += used;
    }
    size_t plain = PlainPrefix<kUtf8>(blocks_, bytes + at, size - at);
    Advance(piece.substr(at, plain), &column_);
    shown_.append(piece.data() + at, plain);
    at += plain;
  }
  console_.Write(shown_);
}

void StoredTextPrinter::Print(std::string_view piece) {
  if (utf8_) {
    Show<true>(piece);
  } else {
    Show<false>(piece);
  }
}

void StoredTextPrinter::Finish() {
  if (partial_.empty()) return;
  column_ += partial_.size();
  console_.Write(std::string(partial_.size(), '?'));
  partial_.clear();
}

void PrintStoredText(Console& console, std::string_view text, bool screen_reads_utf8) {
  StoredTextPrinter printer(console, screen_reads_utf8);
  printer.Print(text);
  printer.Finish();
}

}  // namespace order_console
