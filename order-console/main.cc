// order-console: the restaurant's ordering and billing console.

#include "menu_flow.h"

#ifndef ORDER_CONSOLE_BASE_DIR
#error "ORDER_CONSOLE_BASE_DIR must name the data folder's base"
#endif
#ifndef ORDER_CONSOLE_RECORD_OWNER
#error "ORDER_CONSOLE_RECORD_OWNER must name whose records are accepted: kRoot or kRunningUser"
#endif

int main() {
  using namespace order_console;
  SetUpProcess();
  // The build macro names the RecordOwner enumerator, so a value other than kRoot or kRunningUser
  // does not compile.
  OrderFiles files{DataPaths(ORDER_CONSOLE_BASE_DIR), RecordOwner::ORDER_CONSOLE_RECORD_OWNER};
  Console& console = StandardConsole();
  // The exit status is 0, or 1 when the run failed.
  return ReportOutcome(console, RunMenuFlow(console, files));
}
