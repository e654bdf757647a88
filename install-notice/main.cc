/*
 * Shows the notice window; on failure, prints the reason and exits 1.
 */
#include <cstdio>
#include <string>

#include "notice_window.h"

int main() {
  std::string error;
  if (install_notice::RunNoticeWindow(&error))
    return 0;
  std::fprintf(stderr, "install-notice: %s\n", error.c_str());
  return 1;
}
