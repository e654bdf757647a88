/*
 * Splits console input into prompt answers. Input is read into a 512-byte buffer only when every
 * byte already read has been used, so bytes after one line wait for the next call. A CR is
 * remembered across calls so that a following LF is skipped.
 */
#include "console_io.h"

namespace order_console {

ReadOutcome LineReader::ReadLine(AnswerBuffer* answer, std::string* err) {
  size_t length = 0;
  bool any = false;  // some byte of this line has arrived
  for (;;) {
    if (start_ == end_) {
      size_t count = 0;
      IoStatus status = console_.Read(pending_, sizeof pending_, &count, err);
      // A zero-byte read counts as end of input. A line that has started still becomes an answer;
      // with nothing typed, the result is kEnd.
      if (status == IoStatus::kEnd || (status == IoStatus::kOk && count == 0)) {
        if (!any) return ReadOutcome::kEnd;
        break;
      }
      if (status != IoStatus::kOk) return ReadOutcome::kFailed;
      start_ = 0;
      end_ = count;
    }
    while (start_ < end_) {
      char c = pending_[start_++];
      if (c == '\n' && after_cr_) {  // the second half of a CR LF
        after_cr_ = false;
        continue;
      }
      after_cr_ = c == '\r';
      any = true;
      if (c == '\n' || c == '\r') {
        answer->length_ = length;
        return ReadOutcome::kAnswered;
      }
      // Bytes past the 50th are dropped, but scanning continues to the line end, so the tail never
      // starts the next answer.
      if (length < AnswerBuffer::kCapacity) answer->bytes_[length++] = c;
    }
  }
  answer->length_ = length;
  return ReadOutcome::kAnswered;
}

void PrintText(Console& console, std::string_view text) { console.Write(text); }

}  // namespace order_console
