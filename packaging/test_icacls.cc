// Stands in for icacls.exe in the installer tests under Wine, whose own
// icacls only says it changes nothing: appends the command line it was given
// (the program's path as the caller named it first) to the file that
// ICACLS_LOG names, and ends with the status in ICACLS_STATUS (0 when unset).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
  if (const char* log = std::getenv("ICACLS_LOG")) {
    if (std::FILE* file = std::fopen(log, "ab")) {
      std::fprintf(file, "%s\n", GetCommandLineA());
      std::fclose(file);
    }
  }
  const char* status = std::getenv("ICACLS_STATUS");
  return status ? std::atoi(status) : 0;
}
