#include "stored_text.h"

#include <algorithm>

namespace order_console {

namespace {

// Stored text is almost all plain ASCII, so it is checked a block at a time
// with a test the compiler turns into vector instructions, and a piece with
// nothing to replace is written as it is.
constexpr size_t kBlock = 256;

// Whether `c` may need replacing: a control other than CR, LF and TAB, DEL,
// and on a UTF-8 screen any byte above ASCII.
template <bool kUtf8>
bool NeedsLook(unsigned char c) {
  return (c < 0x20 && c != '\r' && c != '\n' && c != '\t') || (kUtf8 ? c >= 0x7f : c == 0x7f);
}

// On x86-64 Linux the loader picks the AVX2 build of the block check where
// the processor has it: twice the bytes per instruction.
#if defined(__x86_64__) && defined(__linux__)
#define ORDER_CONSOLE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORDER_CONSOLE_VECTOR_CLONES
#endif

// How many bytes at the start of `bytes`, in whole blocks, need no look.
// CR, LF and TAB are lifted above the controls, so that one minimum and one
// maximum per block tell; the loop has no branch and vectorizes.
template <bool kUtf8>
[[gnu::always_inline]] inline size_t PlainBlocksOf(const unsigned char* bytes, size_t size) {
  size_t at = 0;
  for (; size - at >= kBlock; at += kBlock) {
    unsigned char lowest = 0xff, highest = 0;
    for (size_t i = 0; i < kBlock; ++i) {
      unsigned char c = bytes[at + i];
      auto lift = static_cast<unsigned char>(((c == '\r') | (c == '\n') | (c == '\t')) << 5);
      lowest = std::min(lowest, static_cast<unsigned char>(c | lift));
      highest = std::max(highest, kUtf8 ? c : static_cast<unsigned char>(c == 0x7f ? 0xff : 0));
    }
    if (lowest < 0x20 || highest >= 0x7f) break;
  }
  return at;
}

ORDER_CONSOLE_VECTOR_CLONES size_t PlainUtf8Blocks(const unsigned char* bytes, size_t size) {
  return PlainBlocksOf<true>(bytes, size);
}

ORDER_CONSOLE_VECTOR_CLONES size_t PlainCodePageBlocks(const unsigned char* bytes, size_t size) {
  return PlainBlocksOf<false>(bytes, size);
}

template <bool kUtf8>
size_t PlainBlocks(const unsigned char* bytes, size_t size) {
  return kUtf8 ? PlainUtf8Blocks(bytes, size) : PlainCodePageBlocks(bytes, size);
}

// Shows the character at the start of `bytes` into `shown` and gives the
// number of bytes it took, or 0 when `bytes` ends inside a character.
template <bool kUtf8>
size_t ShowCharacter(const unsigned char* bytes, size_t size, std::string* shown) {
  unsigned char c = bytes[0];
  if (!NeedsLook<kUtf8>(c)) {
    *shown += static_cast<char>(c);
    return 1;
  }
  if (c < 0x80) {  // C0 control or DEL
    *shown += '?';
    return 1;
  }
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
    *shown += '?';
    return 1;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i == size) return 0;
    unsigned char next = bytes[i];
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf)) {
      *shown += '?';  // the lead byte; what follows is looked at on its own
      return 1;
    }
  }
  if (c == 0xc2 && bytes[1] < 0xa0) {  // U+0080 to U+009F, the C1 controls
    *shown += '?';
  } else {
    shown->append(reinterpret_cast<const char*>(bytes), length);
  }
  return length;
}

// Shows `piece` after a character started by `partial`, leaving in `partial`
// the start of a character the piece ends inside of. Writes the piece
// untouched when none of it needs replacing.
template <bool kUtf8>
void ShowPiece(Console& console, std::string_view piece, std::string* partial, std::string* shown) {
  shown->clear();
  if (!partial->empty()) {
    // Finish the character the last piece ended inside of.
    std::string head = *partial;
    head.append(piece.substr(0, 3));
    auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
    size_t at = 0;
    while (at < partial->size()) {
      size_t used = ShowCharacter<kUtf8>(bytes + at, head.size() - at, shown);
      if (used == 0) {  // the piece is too short to finish it
        *partial = head.substr(at);
        console.Write(*shown);
        return;
      }
      at += used;
    }
    piece.remove_prefix(at - partial->size());
    partial->clear();
  }

  auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
  size_t size = piece.size();
  size_t at = PlainBlocks<kUtf8>(bytes, size);
  while (at < size && !NeedsLook<kUtf8>(bytes[at])) ++at;
  if (at == size && shown->empty()) {
    console.Write(piece);
    return;
  }
  shown->append(piece.data(), at);
  while (at < size) {
    // A block that needs a look is shown character by character, then the
    // blocks behind it are checked again.
    size_t block_end = std::min(size, at + kBlock);
    while (at < block_end) {
      size_t used = ShowCharacter<kUtf8>(bytes + at, size - at, shown);
      if (used == 0) {
        partial->assign(piece.substr(at));
        console.Write(*shown);
        return;
      }
      at += used;
    }
    size_t plain = PlainBlocks<kUtf8>(bytes + at, size - at);
    shown->append(piece.data() + at, plain);
    at += plain;
  }
  console.Write(*shown);
}

}  // namespace

void StoredTextPrinter::Print(std::string_view piece) {
  if (ScreenReadsUtf8()) {
    ShowPiece<true>(console_, piece, &partial_, &shown_);
  } else {
    ShowPiece<false>(console_, piece, &partial_, &shown_);
  }
}

void StoredTextPrinter::Finish() {
  if (partial_.empty()) return;
  console_.Write(std::string(partial_.size(), '?'));
  partial_.clear();
}

void PrintStoredText(Console& console, std::string_view text) {
  StoredTextPrinter printer(console);
  printer.Print(text);
  printer.Finish();
}

}  // namespace order_console
