#include "test_thread.h"

#include <windows.h>

namespace order_console {

uint64_t CurrentThreadId() { return GetCurrentThreadId(); }

// Sleep waits in the system call of ntdll's NtDelayExecution, a stub of a
// few instructions: the thread, held still, is at its system call, or (a
// 32-bit program on 64-bit Windows) has called out of it to make that call.
bool ThreadSleeps(uint64_t id) {
  static const auto stub = reinterpret_cast<uintptr_t>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDelayExecution"));
  auto in_stub = [](uintptr_t address) { return address >= stub && address < stub + 32; };
  HANDLE thread =
      OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, static_cast<DWORD>(id));
  if (thread == nullptr) return false;
  bool sleeps = false;
  if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    if (GetThreadContext(thread, &context)) {
#ifdef _WIN64
      uintptr_t ip = context.Rip, sp = context.Rsp;
#else
      uintptr_t ip = context.Eip, sp = context.Esp;
#endif
      sleeps = in_stub(ip) || in_stub(*reinterpret_cast<const uintptr_t*>(sp));
    }
    ResumeThread(thread);
  }
  CloseHandle(thread);
  return sleeps;
}

}  // namespace order_console
