#include "notice_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "notice_window.h"

namespace install_notice {

int32_t PercentOf(int32_t value, int32_t percent) {
  // Deliberately (percent x 0.01) first, then x value, in long double, ties
  // to even: this order and rounding fix the window's size to the pixel on
  // every platform. A "simpler" value * percent / 100 truncates (854 at 40 %
  // gives 341, not 342), and the factor rounded on its own decides on which
  // side of a half a product close to a tie lands.
  const long double factor = static_cast<long double>(percent) * 0.01L;
  const long double product = factor * static_cast<long double>(value);
  const long double rounded = std::nearbyint(product);
  constexpr long double kMin = std::numeric_limits<int32_t>::min();
  constexpr long double kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::clamp(rounded, kMin, kMax));
}

int32_t CentredOrigin(int32_t size, int32_t screen_size) {
  // Unsigned on purpose: an odd leftover pixel goes right and down, and a
  // window larger than the screen wraps far off it rather than getting a
  // negative origin. Signed arithmetic would change both; the tests pin them.
  const uint32_t difference = static_cast<uint32_t>(screen_size) - static_cast<uint32_t>(size);
  return static_cast<int32_t>(difference >> 1);
}

NoticeRect NoticeOuterRect(const NoticeRect& monitor) {
  const int32_t width = PercentOf(monitor.width, kNotice.percent_of_screen);
  const int32_t height = PercentOf(monitor.height, kNotice.percent_of_screen);
  return {monitor.left + CentredOrigin(width, monitor.width),
          monitor.top + CentredOrigin(height, monitor.height), width, height};
}

NoticeRect ClientRectWithin(const NoticeRect& outer, const FrameExtents& frame) {
  return {outer.left + frame.left, outer.top + frame.top,
          std::max(1, outer.width - frame.left - frame.right),
          std::max(1, outer.height - frame.top - frame.bottom)};
}

}  // namespace install_notice
