#ifndef ORDER_CONSOLE_STORED_TEXT_BLOCKS_H_
#define ORDER_CONSOLE_STORED_TEXT_BLOCKS_H_

#include <cstddef>
#include <span>

// The stored-text printer's fast check, one build per instruction set, for
// the printer (stored_text.cc) and for its tests, which run every build.

namespace order_console {

/// One build of the check: how many bytes at the start of `bytes`, in whole
/// blocks of 256, show as they are (printable ASCII, LF, the CR of a CR LF,
/// and on a screen of one byte a character the bytes from 0xA0). The byte
/// after a block is read too.
struct PlainBlockCheck {
  const char* name;     ///< the instruction set it is built for
  bool (*runs_here)();  ///< whether this processor has that instruction set
  size_t (*utf8)(const unsigned char* bytes, size_t size);       ///< for a UTF-8 screen
  size_t (*code_page)(const unsigned char* bytes, size_t size);  ///< for one byte a character
};

/// Every build of the check in this program: the portable one first, then on
/// x86-64 Linux the AVX2 one.
std::span<const PlainBlockCheck> PlainBlockChecks();

/// The build a printer uses unless it is given one: the last of
/// PlainBlockChecks() that runs here, picked once.
const PlainBlockCheck& ChosenPlainBlockCheck();

}  // namespace order_console

#endif  // ORDER_CONSOLE_STORED_TEXT_BLOCKS_H_
