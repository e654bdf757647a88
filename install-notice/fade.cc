/*
 * Turns the time since mapping into a fade-in step, its opacity and the wait until the next one.
 */
#include "fade.h"

#include <algorithm>

#include "notice_window.h"

namespace install_notice {

int FadeMilliseconds() {
  return std::max(1, kNotice.fade_milliseconds);
}

FadeStep FadeAt(int64_t elapsed_ms) {
  const int64_t fade_ms = FadeMilliseconds();
  elapsed_ms = std::max<int64_t>(0, elapsed_ms);
  // The step is elapsed × 25 ÷ length, rounded down: 250 ms of 500 gives step 12.
  const int step =
      static_cast<int>(std::min<int64_t>(kFadeSteps, elapsed_ms * kFadeSteps / fade_ms));
  if (step >= kFadeSteps)
    return {.done = true, .step = kFadeSteps, .opacity = 0xFFFFFFFF, .next_in_ms = -1};
  // Start of the next step: for step 12 of 500 ms that is 260 ms, a 10 ms wait.
  const int64_t next = (static_cast<int64_t>(step) + 1) * fade_ms / kFadeSteps;
  return {
      .done = false,
      .step = step,
      .opacity = static_cast<uint32_t>(0xFFFFFFFFull * static_cast<unsigned>(step) / kFadeSteps),
      .next_in_ms = static_cast<int>(std::max<int64_t>(1, next - elapsed_ms))};
}

}  // namespace install_notice
