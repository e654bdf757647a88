#ifndef INSTALL_NOTICE_FADE_H_
#define INSTALL_NOTICE_FADE_H_

#include <cstdint>

namespace install_notice {

/// Opacity changes during the fade.
constexpr int kFadeSteps = 25;

/// The fade-in's length in milliseconds: the notice's, at least 1.
int FadeMilliseconds();

/// Where the fade-in stands some time after the window was mapped. It goes
/// from transparent to opaque in kFadeSteps equal steps over
/// FadeMilliseconds(), then ends.
struct FadeStep {
  bool done;         ///< the fade is over: the window is opaque for good
  int step;          ///< 0 to kFadeSteps - 1 while it runs, then kFadeSteps
  uint32_t opacity;  ///< 0 transparent to 0xFFFFFFFF opaque, as _NET_WM_WINDOW_OPACITY takes it
  int next_in_ms;    ///< milliseconds until the next step is due, at least 1; -1 when done
  bool operator==(const FadeStep&) const = default;
};

/// The fade's step `elapsed_ms` milliseconds after the window was mapped.
FadeStep FadeAt(int64_t elapsed_ms);

}  // namespace install_notice

#endif  // INSTALL_NOTICE_FADE_H_
