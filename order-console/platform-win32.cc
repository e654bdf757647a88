#include "platform.h"

#include <windows.h>

#include <restartmanager.h>
#include <winternl.h>

namespace order_console {

const char kFindOtherNames[] = "fsutil hardlink list with this path";

const char kPathSeparator = '\\';

// A console shows the bytes in its output code page, which may be changed
// while it runs; a pipe or a file takes one byte a character.
bool ScreenReadsUtf8() {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) && GetConsoleOutputCP() == CP_UTF8;
}

namespace {

// ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT: the console
// collects a whole line with its own editing and echo.
constexpr DWORD kLineMode = 7;

// Ctrl+Z, the console's end-of-input key, arrives as this byte.
constexpr char kEndOfInputKey = 0x1a;

// The largest count one ReadFile or WriteFile call takes.
constexpr size_t kMaxTransfer = 1u << 30;

// The system's text for `error`, without the line end it comes with.
std::string Reason(DWORD error) {
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text, sizeof text, nullptr);
  while (n > 0 &&
         (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.'))
    --n;
  if (n == 0) return "error " + std::to_string(error);
  return std::string(text, n);
}

void WriteAll(DWORD which, std::string_view bytes) {
  HANDLE out = GetStdHandle(which);
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD size = static_cast<DWORD>(bytes.size() < kMaxTransfer ? bytes.size() : kMaxTransfer);
    if (!WriteFile(out, bytes.data(), size, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

class Win32Console : public Console {
 public:
  void Write(std::string_view bytes) override { WriteAll(STD_OUTPUT_HANDLE, bytes); }

  IoStatus Read(char* buffer, size_t capacity, size_t* count, std::string* err) override {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    // Set before every read, whatever the mode was; on a pipe or file it
    // fails without effect.
    SetConsoleMode(in, kLineMode);
    DWORD size = static_cast<DWORD>(capacity < kMaxTransfer ? capacity : kMaxTransfer);
    DWORD n = 0;
    if (!ReadFile(in, buffer, size, &n, nullptr)) {
      DWORD error = GetLastError();
      // The writing end of a pipe closed: the input is over.
      if (error == ERROR_BROKEN_PIPE) return IoStatus::kEnd;
      *err = Reason(error);
      return IoStatus::kFailed;
    }
    if (n == 0) return IoStatus::kEnd;
    // At a console, a line that is Ctrl+Z alone ends input, as Ctrl+D does
    // at a terminal; from a pipe or file the byte is an answer like any other.
    DWORD mode = 0;
    std::string_view line(buffer, n);
    if (!line.empty() && line[0] == kEndOfInputKey && GetConsoleMode(in, &mode) &&
        (line.size() == 1 || line.substr(1) == "\r\n"))
      return IoStatus::kEnd;
    *count = n;
    return IoStatus::kOk;
  }

  void WriteError(std::string_view line) override {
    WriteAll(STD_ERROR_HANDLE, line);
    WriteAll(STD_ERROR_HANDLE, "\n");
  }
};

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Moves the file pointer of `file` to `offset` from `method`'s origin and
// gives the position reached.
bool Seek(HANDLE file, uint64_t offset, DWORD method, uint64_t* position) {
  LONG high = static_cast<LONG>(offset >> 32);
  // A low part of all ones is also a valid position: only the error code tells.
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xffffffffu), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  *position = (static_cast<uint64_t>(static_cast<DWORD>(high)) << 32) | low;
  return true;
}

std::wstring Wide(const std::string& text) {
  int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// The account that runs process `pid`, as DOMAIN\name; empty when this
// user may not look (another user's process, to one who is no administrator).
std::string ProcessUser(DWORD pid) {
  std::string user;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  HANDLE token = nullptr;
  if (process && OpenProcessToken(process, TOKEN_QUERY, &token)) {
    char buffer[256];
    DWORD size = 0;
    char name[256], domain[256];
    DWORD name_size = sizeof name, domain_size = sizeof domain;
    SID_NAME_USE use;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) &&
        LookupAccountSidA(nullptr, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, name,
                          &name_size, domain, &domain_size, &use))
      user = std::string(domain) + "\\" + name;
    CloseHandle(token);
  }
  if (process) CloseHandle(process);
  return user;
}

// Who holds `path` open, as " (user NAME, process PID)", asked of the
// Restart Manager; empty when it names nobody, as under Wine, whose Restart
// Manager lists no process.
std::string Holder(const std::string& path) {
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (RmStartSession(&session, 0, key) != ERROR_SUCCESS) return "";
  std::string holder;
  std::wstring wide = Wide(path);
  LPCWSTR files[] = {wide.c_str()};
  RM_PROCESS_INFO processes[4];
  UINT needed = 0, count = 4;
  DWORD reasons = 0;
  if (RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS &&
      RmGetList(session, &needed, &count, processes, &reasons) == ERROR_SUCCESS && count > 0) {
    DWORD pid = processes[0].Process.dwProcessId;
    std::string user = ProcessUser(pid);
    holder =
        " (" + (user.empty() ? "" : "user " + user + ", ") + "process " + std::to_string(pid) + ")";
  }
  RmEndSession(session);
  return holder;
}

// Whether the volume of `file`, at `end` bytes, has the allocation units that
// `size` more bytes need. NTFS allocates every cluster a write needs before
// it writes any, so a write that does not fit fails whole; Wine writes
// through Linux file systems, which write what fits. The records are opened
// for appending only, with no right to cut a torn record back, so one is
// begun only when it fits; unknown, the write decides.
bool RoomFor(HANDLE file, uint64_t end, size_t size) {
  FILE_FS_FULL_SIZE_INFORMATION volume;
  IO_STATUS_BLOCK io;
  if (!NT_SUCCESS(NtQueryVolumeInformationFile(file, &io, &volume, sizeof volume,
                                               FileFsFullSizeInformation)))
    return true;
  uint64_t unit = uint64_t{volume.SectorsPerAllocationUnit} * volume.BytesPerSector;
  if (unit == 0) return true;
  uint64_t units = (end + size + unit - 1) / unit - (end + unit - 1) / unit;
  return static_cast<uint64_t>(volume.CallerAvailableAllocationUnits.QuadPart) >= units;
}

}  // namespace

// A Windows process's standard handles are not reused by files it opens,
// and a closed output only fails the write.
void SetUpProcess() {}

Console& StandardConsole() {
  static Win32Console console;
  return console;
}

// The owner rule (owner_) is left to the data folder's ACL: users may not
// add files to it, so whatever record is there an administrator made or
// setup-data-folder.exe accepted, and Wine shows every file as the running
// user's or ANONYMOUS LOGON's, never the Administrators'.
IoStatus HeldFile::Open(const std::string& path, Hold hold, std::string* err) {
  Close();
  other_names_ = 0;
  // The share mode is the hold. The bill and the history's appender share
  // with nobody; readers of the history share with other readers only, so
  // an appender and a reader wait for each other, and readers do not.
  // The bill is read back through the handle it is written with.
  bool exclusive = hold == Hold::kExclusive;
  // Deliberately FILE_APPEND_DATA, not write access 2 (FILE_WRITE_DATA): users may only append.
  DWORD access = FILE_READ_DATA | SYNCHRONIZE | (exclusive ? FILE_APPEND_DATA : 0);
  DWORD share = exclusive ? 0 : FILE_SHARE_READ;
  // A link is never followed: a symbolic link or junction opens as itself,
  // and is refused below.
  HANDLE file = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
      *err = "in use by another order console" + Holder(path);
      return IoStatus::kHeld;
    }
    *err = Reason(error);
    return IoStatus::kFailed;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    *err = "not a regular file";
    return IoStatus::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    *err = Reason(GetLastError());
    CloseHandle(file);
    return IoStatus::kFailed;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    CloseHandle(file);
    *err = "is a link";
    return IoStatus::kFailed;
  }
  // A second name is the same file under the same ACL, so it lets nobody do
  // more than the record's ACL does (and users may make none under it): the
  // order goes on and the administrator is told.
  other_names_ = info.nNumberOfLinks - 1;
  handle_ = reinterpret_cast<intptr_t>(file);
  return IoStatus::kOk;
}

IoStatus HeldFile::Size(uint64_t* size, std::string* err) {
  // The end of the file is where the next append lands anyway.
  if (!Seek(AsHandle(handle_), 0, FILE_END, size)) {
    *err = Reason(GetLastError());
    return IoStatus::kFailed;
  }
  return IoStatus::kOk;
}

IoStatus HeldFile::Append(std::string_view bytes, std::string* err) {
  HANDLE file = AsHandle(handle_);
  uint64_t end = 0;
  if (!Seek(file, 0, FILE_END, &end)) {
    *err = Reason(GetLastError());
    return IoStatus::kFailed;
  }
  if (bytes.size() > kMaxTransfer) {
    *err = "record too large";
    return IoStatus::kFailed;
  }
  if (!RoomFor(file, end, bytes.size())) {
    *err = Reason(ERROR_DISK_FULL);
    return IoStatus::kFailed;
  }
  // Opened for appending only, so every write lands at the end of the file,
  // wherever the file pointer is.
  DWORD error = NO_ERROR;
  for (size_t done = 0; error == NO_ERROR && done < bytes.size();) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                   nullptr)) {
      error = GetLastError();
    } else if (written == 0) {
      error = ERROR_DISK_FULL;
    }
    done += written;
  }
  if (error == NO_ERROR && !FlushFileBuffers(file)) error = GetLastError();
  if (error != NO_ERROR) {
    *err = Reason(error);
    return IoStatus::kFailed;
  }
  return IoStatus::kOk;
}

IoStatus HeldFile::ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t* count,
                          std::string* err) {
  HANDLE file = AsHandle(handle_);
  uint64_t position = 0;
  DWORD n = 0;
  DWORD size = static_cast<DWORD>(capacity < kMaxTransfer ? capacity : kMaxTransfer);
  if (!Seek(file, offset, FILE_BEGIN, &position) || !ReadFile(file, buffer, size, &n, nullptr)) {
    *err = Reason(GetLastError());
    return IoStatus::kFailed;
  }
  *count = n;
  return IoStatus::kOk;
}

// The share mode of the open handle is the hold.
bool HeldFile::Unhold() { return false; }

void HeldFile::Close() {
  if (!is_open()) return;
  CloseHandle(AsHandle(handle_));
  handle_ = kClosed;
}

void SleepMilliseconds(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace order_console
