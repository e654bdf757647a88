// Drives the real order-console binary at a Windows console of its own, as a
// person typing at it would: keys go into the console's input buffer as key
// events, and the console, not the program, makes lines of them.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "test_records.h"
#include "test_util.h"

namespace order_console {
namespace {

// Ctrl+Z as typed: the console's end-of-input key.
constexpr char kCtrlZ = 0x1a;

// The program in a new console that has no window, with this test process
// attached to that console too, so it can type into it and read its screen.
// A process has one console at most: the test's own is given up for it.
class ConsoleProgram {
 public:
  ConsoleProgram() = default;
  ConsoleProgram(const ConsoleProgram&) = delete;
  ConsoleProgram& operator=(const ConsoleProgram&) = delete;
  ~ConsoleProgram();

  /// Starts `exe` and attaches to its console.
  bool Start(const std::string& exe, std::string* err);
  /// Types `keys`, each a key pressed and released: '\r' is Enter, kCtrlZ is
  /// Ctrl+Z, any other byte the key that gives that character.
  bool Type(std::string_view keys, std::string* err);
  /// Waits up to `timeout_ms` until the screen shows `text` on one line.
  bool WaitForScreen(std::string_view text, int timeout_ms);
  /// What the console shows, row by row without trailing blanks.
  std::string Screen();
  /// Waits up to `timeout_ms` for the program to end and gives its exit
  /// status; kills it and gives nullopt when it does not end in time.
  std::optional<DWORD> Finish(int timeout_ms);

 private:
  HANDLE process_ = nullptr;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  bool attached_ = false;
  bool had_console_ = false;
  HANDLE saved_std_[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                          GetStdHandle(STD_ERROR_HANDLE)};
};

ConsoleProgram::~ConsoleProgram() {
  Finish(0);
  if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
  if (attached_) FreeConsole();
  // Back to the console the test was started in, if any, so later programs
  // it starts do not get consoles of their own; attaching may have pointed
  // the standard handles at a console, and the test's output goes on where
  // it went.
  if (had_console_) AttachConsole(ATTACH_PARENT_PROCESS);
  SetStdHandle(STD_INPUT_HANDLE, saved_std_[0]);
  SetStdHandle(STD_OUTPUT_HANDLE, saved_std_[1]);
  SetStdHandle(STD_ERROR_HANDLE, saved_std_[2]);
}

bool ConsoleProgram::Start(const std::string& exe, std::string* err) {
  // A path of the build machine's file system, as Wine runs it, lies on Z:.
  std::string path = exe.starts_with("/") ? "Z:" + exe : exe;
  std::string command = "\"" + path + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // CREATE_NO_WINDOW: a console of its own that shows no window, so the test
  // needs no display; its standard handles are that console's.
  if (!CreateProcessA(path.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                      nullptr, nullptr, &startup, &info)) {
    *err = "CreateProcessA " + path + " failed: error " + std::to_string(GetLastError());
    return false;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  had_console_ = FreeConsole();
  // The console exists once the program has started; try until then.
  for (int tries = 0; !attached_ && tries < 200; ++tries) {
    attached_ = AttachConsole(info.dwProcessId);
    if (!attached_) Sleep(50);
  }
  if (!attached_) {
    *err = "AttachConsole failed: error " + std::to_string(GetLastError());
    return false;
  }
  input_ = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  screen_ = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
  if (input_ == INVALID_HANDLE_VALUE || screen_ == INVALID_HANDLE_VALUE) {
    *err = "opening the console failed: error " + std::to_string(GetLastError());
    return false;
  }
  return true;
}

bool ConsoleProgram::Type(std::string_view keys, std::string* err) {
  for (char c : keys) {
    WORD key = 0;
    DWORD modifiers = 0;
    if (c == '\r') {
      key = VK_RETURN;
    } else if (c == kCtrlZ) {
      key = 'Z';
      modifiers = LEFT_CTRL_PRESSED;
    } else {
      SHORT scan = VkKeyScanA(c);
      key = LOBYTE(scan);
      if (HIBYTE(scan) & 1) modifiers = SHIFT_PRESSED;
    }
    INPUT_RECORD events[2] = {};
    for (int i = 0; i < 2; ++i) {
      KEY_EVENT_RECORD& event = events[i].Event.KeyEvent;
      events[i].EventType = KEY_EVENT;
      event.bKeyDown = i == 0;
      event.wRepeatCount = 1;
      event.wVirtualKeyCode = key;
      event.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
      event.uChar.AsciiChar = c;
      event.dwControlKeyState = modifiers;
    }
    DWORD written = 0;
    if (!WriteConsoleInputA(input_, events, 2, &written) || written != 2) {
      *err = "WriteConsoleInputA failed: error " + std::to_string(GetLastError());
      return false;
    }
  }
  return true;
}

std::string ConsoleProgram::Screen() {
  CONSOLE_SCREEN_BUFFER_INFO buffer;
  if (!GetConsoleScreenBufferInfo(screen_, &buffer)) return "";
  std::string screen, row(static_cast<size_t>(buffer.dwSize.X), ' ');
  for (SHORT y = 0; y <= buffer.dwCursorPosition.Y; ++y) {
    DWORD n = 0;
    if (!ReadConsoleOutputCharacterA(screen_, row.data(), static_cast<DWORD>(row.size()), {0, y},
                                     &n))
      break;
    std::string_view shown(row.data(), n);
    (screen += shown.substr(0, shown.find_last_not_of(' ') + 1)) += '\n';
  }
  return screen;
}

bool ConsoleProgram::WaitForScreen(std::string_view text, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    if (Screen().find(text) != std::string::npos) return true;
    Sleep(50);
  }
  return false;
}

std::optional<DWORD> ConsoleProgram::Finish(int timeout_ms) {
  if (!process_) return std::nullopt;
  std::optional<DWORD> status;
  DWORD code = 0;
  if (WaitForSingleObject(process_, static_cast<DWORD>(timeout_ms)) == WAIT_OBJECT_0 &&
      GetExitCodeProcess(process_, &code)) {
    status = code;
  } else {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
  }
  CloseHandle(process_);
  process_ = nullptr;
  return status;
}

// A run typed at the console: the keys after the welcome menu, and the bill
// file they leave. The history stays empty in each.
struct ConsoleCase {
  std::string name = "";
  std::string keys = "";
  std::string bill_after = "";
};

// Names a case in test output.
void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class ConsoleTest : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleTest, TypedRun) {
  const ConsoleCase& c = GetParam();
  DataFolder folder(ORDER_CONSOLE_TEST_BASE_DIR);
  ConsoleProgram program;
  std::string err;
  ASSERT_TRUE(program.Start(ORDER_CONSOLE_EXE, &err)) << err;
  ASSERT_TRUE(program.WaitForScreen("Enter Your Option(1-2) >", 10000)) << program.Screen();
  ASSERT_TRUE(program.Type(c.keys, &err)) << err;
  std::optional<DWORD> status = program.Finish(10000);
  EXPECT_EQ(status, std::optional<DWORD>(0)) << "nullopt: still running after 10 s\n"
                                             << program.Screen();
  EXPECT_EQ(ReadFileBytes(folder.paths().bill), c.bill_after) << program.Screen();
  EXPECT_EQ(ReadFileBytes(folder.paths().history), "");
}

// After a Ctrl+Z line each case types "6" and Enter: a program that took
// Ctrl+Z for an answer would have started an order or recorded a quantity,
// and leaves it there, so its bill file shows the difference.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CtrlZ, ConsoleTest,
    testing::Values(
        ConsoleCase{.name = "AloneAtWelcomeEndsBeforeAnyOrder",
                    .keys = std::string{kCtrlZ, '\r'} + "6\r"},
        ConsoleCase{.name = "AloneAtQuantityEndsWithoutTheDish",
                    .keys = "2\r1\r1\r" + std::string{kCtrlZ, '\r'} + "6\r",
                    .bill_after = records::kHeader},
        ConsoleCase{.name = "AfterATypedQuantityIsPartOfIt",
                    .keys = "2\r3\r1\r4" + std::string{kCtrlZ, '\r'} + "6\r",
                    .bill_after = records::kHeader +
                                  records::Entry(3, 1, std::string{'4', kCtrlZ})}),
    [](const auto& run) { return run.param.name; });
// clang-format on

}  // namespace
}  // namespace order_console
