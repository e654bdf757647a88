#ifndef ORDER_CONSOLE_TEST_THREAD_H_
#define ORDER_CONSOLE_TEST_THREAD_H_

#include <cstdint>

// What a thread of the test's own process is doing, for tests that must know
// that a thread reached a wait before they assert about it. Each platform
// defines these in a file of its own (test_thread-posix.cc,
// test_thread-win32.cc).

namespace order_console {

/// The calling thread's id, as the system knows it.
uint64_t CurrentThreadId();

/// Whether thread `id` of this process is asleep in the system's timed wait
/// (nanosleep on Linux, Sleep on Windows) at this moment.
bool ThreadSleeps(uint64_t id);

}  // namespace order_console

#endif  // ORDER_CONSOLE_TEST_THREAD_H_
