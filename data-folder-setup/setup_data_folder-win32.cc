// setup-data-folder [BASE]: makes order-console's data folder under BASE (by
// default the one the programs were built for), or checks and mends the one
// there. Run by the installer, or by an administrator by hand.

#include <windows.h>

#include <shellapi.h>

#include <string>

#include "data_folder.h"

#ifndef ORDER_CONSOLE_BASE_DIR
#error "ORDER_CONSOLE_BASE_DIR must name the data folder's base"
#endif

namespace {

void WriteError(const std::string& line) {
  std::string text = "setup-data-folder: " + line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

}  // namespace

int main() {
  using order_console::SetupStatus;
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count > 2 || (count == 2 && arguments[1][0] == L'-')) {
    WriteError("usage: setup-data-folder [BASE]  (default " ORDER_CONSOLE_BASE_DIR ")");
    return static_cast<int>(SetupStatus::kRefusedBase);
  }
  std::wstring base = count == 2 ? arguments[1] : L"" ORDER_CONSOLE_BASE_DIR;
  LocalFree(arguments);
  std::string line;
  SetupStatus status = order_console::SetUpDataFolder(base, &line);
  if (status != SetupStatus::kDone) WriteError(line);
  return static_cast<int>(status);
}
