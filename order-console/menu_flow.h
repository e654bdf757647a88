#ifndef ORDER_CONSOLE_MENU_FLOW_H_
#define ORDER_CONSOLE_MENU_FLOW_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "order_files.h"
#include "platform.h"

namespace order_console {

/// One dish: its 28-byte screen and bill line, and its price in rupees.
struct Dish {
  std::string_view line;
  std::string_view price;
};

/// One category screen: its heading and its three dishes.
struct Category {
  std::string_view heading;
  std::array<Dish, 3> dishes;
};

/// The four categories, in the ordering menu's order.
extern const std::array<Category, 4> kDishCatalogue;

/// Whether `answer` is the option text `option`, ignoring letter case.
bool MatchesOption(std::string_view answer, std::string_view option);

/// How a run ended.
struct RunOutcome {
  bool failed = false;                  ///< a record could not be kept, or input could not be read
  std::string error;                    ///< why it failed: "<what>: <reason>"
  std::vector<std::string> notes = {};  ///< what OrderFiles::notes() says, for the operator
};

/// Runs one session of the console from the welcome menu to its end: Exit,
/// completion, end of input, or a failure, which ends the run at once.
RunOutcome RunMenuFlow(Console& console, OrderFiles& files);

/// Ends a run as the program does: each note, then a failed run's one line,
/// as "order-console: <note or error>" on standard error. Returns the exit
/// status: 0, or 1 for a failed run; notes change neither it nor the screen.
int ReportOutcome(Console& console, const RunOutcome& outcome);

}  // namespace order_console

#endif  // ORDER_CONSOLE_MENU_FLOW_H_
