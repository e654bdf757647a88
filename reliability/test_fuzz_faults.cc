// A fuzz target that fails on purpose, for fuzz_run_test.sh: an input that
// starts with 'M' ends as order-console's target ends on a run that differs
// from its model, one that starts with 'A' reads past the end of a buffer.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] == 'M') {
    fprintf(stderr,
            "error line: one when the status is 1, else none\n  expected: \n"
            "  actual:   order-console: made up\\x0a\n");
    abort();
  }
  if (data[0] == 'A') {
    auto copy = std::make_unique<uint8_t[]>(size);
    memcpy(copy.get(), data, size);
    volatile size_t past = size;
    fprintf(stderr, "%d\n", copy[past]);
  }
  return 0;
}
