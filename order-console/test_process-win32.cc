/*
 * Runs the built program as a Windows child on three pipes. Start makes the pipes and the process,
 * then starts one reader thread per output. Each reader appends what arrives to the shared Ending
 * under the mutex and wakes the condition variable, which WaitForOutput waits on. Finish closes
 * the input, waits for the process or kills it, and joins the readers so that the returned Ending
 * holds everything written. Start must succeed before Send, WaitForOutput or Finish has a program
 * to work on.
 */
#include "test_process.h"

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace order_console {

// `process` and `in` are null when there is no process or no input left. The readers share
// `ending` with WaitForOutput only under `mutex`.
struct ProgramProcess::Impl {
  HANDLE process = nullptr;
  HANDLE in = nullptr;
  int pid = -1;
  std::thread out_reader, err_reader;
  std::mutex mutex;
  std::condition_variable arrived;
  size_t searched = 0;  // where the next WaitForOutput looks from
  Ending ending;

  // Each output has a reader of its own, so the program never waits on a
  // full pipe that nobody empties.
  std::thread Reader(HANDLE pipe, std::string RunResult::*text) {
    // The thread uses `this`, so JoinReaders must run before Impl is deleted; Finish and the
    // destructor both do so. ReadFile fails or returns 0 once every write end of the pipe is
    // closed.
    return std::thread([this, pipe, text] {
      char buffer[4096];
      DWORD n = 0;
      while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        // The lock covers only the append and the wake-up, so the WaitForOutput predicate always
        // sees whole chunks.
        std::lock_guard<std::mutex> lock(mutex);
        (ending.*text).append(buffer, n);
        arrived.notify_all();
      }
      CloseHandle(pipe);
    });
  }

  void JoinReaders() {
    if (out_reader.joinable()) out_reader.join();
    if (err_reader.joinable()) err_reader.join();
  }
};

ProgramProcess::ProgramProcess() : impl_(new Impl) {}

// The readers end only when the program's write ends close. Killing the program first lets the
// join below return.
ProgramProcess::~ProgramProcess() {
  CloseInput();
  Kill();
  impl_->JoinReaders();
  delete impl_;
}

namespace {

// A pipe whose end for the child is inheritable and whose end for this
// process is not, so a second program started later gets none of it.
bool ChildPipe(HANDLE* read, HANDLE* write, bool child_reads) {
  // TRUE makes both ends inheritable. The next line then clears the flag on the test's end: the
  // write end when the child reads, otherwise the read end.
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(read, write, &inherit, 0)) return false;
  SetHandleInformation(child_reads ? *write : *read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

bool ProgramProcess::Start(const std::string& exe, const Launch& launch, std::string* err) {
  // Windows runs the program with pipes, standard output perhaps unread;
  // the other streams, limits and terminals are for POSIX.
  if (launch.terminal || launch.file_size_limit >= 0 || launch.in != Stream::kPipe ||
      launch.err != Stream::kPipe ||
      (launch.out != Stream::kPipe && launch.out != Stream::kBrokenPipe)) {
    *err = "only pipes, and an unread standard output, on Windows";
    return false;
  }
  HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
  if (!ChildPipe(&in_read, &in_write, true) || !ChildPipe(&out_read, &out_write, false) ||
      !ChildPipe(&err_read, &err_write, false)) {
    *err = "CreatePipe failed: error " + std::to_string(GetLastError());
    return false;
  }
  // A path of the build machine's file system, as Wine runs it, lies on Z:.
  std::string path = exe.starts_with("/") ? "Z:" + exe : exe;
  // The quotes keep a path with spaces as one argument; no other arguments follow.
  std::string command = "\"" + path + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_read;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION info = {};
  BOOL started = CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &info);
  // The error code is saved before the CloseHandle calls below can replace it.
  DWORD error = GetLastError();
  // The test's copies of the child's ends are closed whether or not the start succeeded, or a
  // reader would never see end-of-file.
  CloseHandle(in_read);
  CloseHandle(out_write);
  CloseHandle(err_write);
  impl_->in = in_write;
  // With the only read end closed, every write the program makes to standard output fails.
  if (launch.out == Stream::kBrokenPipe)
    CloseHandle(out_read);
  else
    impl_->out_reader = impl_->Reader(out_read, &RunResult::out);
  // The readers start even after a failed start; with the child's ends closed they see end-of-file
  // at once, and the destructor joins them.
  impl_->err_reader = impl_->Reader(err_read, &RunResult::err);
  if (!started) {
    *err = "CreateProcessA " + path + " failed: error " + std::to_string(error);
    return false;
  }
  CloseHandle(info.hThread);
  impl_->process = info.hProcess;
  impl_->pid = static_cast<int>(info.dwProcessId);
  return true;
}

int ProgramProcess::pid() const { return impl_->pid; }

// WriteFile may write less than asked, so the loop goes on from where the last write stopped.
void ProgramProcess::Send(std::string_view bytes) {
  while (impl_->in && !bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(impl_->in, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0)
      return;  // the program has ended
    bytes.remove_prefix(written);
  }
}

// The predicate is checked before any wait, so text already read returns at once. Example: with
// output "> > " and three waits for "> ", the first finds 0 (searched 2), the second finds 2
// (searched 4), and the third waits for new output.
bool ProgramProcess::WaitForOutput(std::string_view text, int timeout_ms) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  return impl_->arrived.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    size_t at = impl_->ending.out.find(text, impl_->searched);
    if (at == std::string::npos) return false;
    impl_->searched = at + text.size();
    return true;
  });
}

void ProgramProcess::CloseInput() {
  if (impl_->in) CloseHandle(impl_->in);
  impl_->in = nullptr;
}

// Waiting for the end means the program's pipe ends are closed when Kill returns.
void ProgramProcess::Kill() {
  if (!impl_->process) return;
  TerminateProcess(impl_->process, 1);
  WaitForSingleObject(impl_->process, INFINITE);
  CloseHandle(impl_->process);
  impl_->process = nullptr;
}

// On Windows `signal` stays 0. After a hang, the status is whatever Kill's termination left
// untouched in `ending`.
Ending ProgramProcess::Finish(int timeout_ms) {
  CloseInput();
  if (impl_->process) {
    if (WaitForSingleObject(impl_->process, static_cast<DWORD>(timeout_ms)) == WAIT_TIMEOUT) {
      impl_->ending.hung = true;
      Kill();
    } else {
      DWORD code = 0;
      if (GetExitCodeProcess(impl_->process, &code)) impl_->ending.status = static_cast<int>(code);
      CloseHandle(impl_->process);
      impl_->process = nullptr;
    }
  }
  // This runs after the process has ended, so both outputs are complete when returned.
  impl_->JoinReaders();
  return impl_->ending;
}

bool MakeLink(const std::string& target, const std::string& link, bool symbolic, std::string* err) {
  if (!symbolic) {
    if (CreateHardLinkA(link.c_str(), target.c_str(), nullptr)) return true;
    *err = "CreateHardLinkA failed: error " + std::to_string(GetLastError());
    return false;
  }
  // Without the privilege, Windows makes one only in developer mode.
  if (!CreateSymbolicLinkA(link.c_str(), target.c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    *err = "CreateSymbolicLinkA failed: error " + std::to_string(GetLastError()) +
           " (needs the privilege to create symbolic links, or developer mode)";
    return false;
  }
  // Wine 8 reports success and makes nothing.
  DWORD attributes = GetFileAttributesA(link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    *err = "CreateSymbolicLinkA reported success but made no symbolic link (as Wine 8 does)";
    return false;
  }
  return true;
}

}  // namespace order_console
