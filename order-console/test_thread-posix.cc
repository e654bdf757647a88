#include "test_thread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "test_util.h"

namespace order_console {

uint64_t CurrentThreadId() { return static_cast<uint64_t>(gettid()); }

// The kernel function the thread waits in (hrtimer_nanosleep, do_nanosleep),
// which an emulator's thread shows as well, or where the kernel does not
// name it, the system call (glibc's nanosleep is clock_nanosleep).
bool ThreadSleeps(uint64_t id) {
  const std::string task = "/proc/self/task/" + std::to_string(id);
  std::optional<std::string> wchan = ReadFileBytes(task + "/wchan");
  if (wchan && wchan->find("nanosleep") != std::string::npos) return true;
  std::optional<std::string> call = ReadFileBytes(task + "/syscall");
  return call && call->starts_with(std::to_string(SYS_clock_nanosleep) + " ");
}

}  // namespace order_console
