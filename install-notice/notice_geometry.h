#ifndef INSTALL_NOTICE_NOTICE_GEOMETRY_H_
#define INSTALL_NOTICE_NOTICE_GEOMETRY_H_

#include <cstdint>

namespace install_notice {

/// A rectangle in screen pixels: top-left corner and size.
struct NoticeRect {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  bool operator==(const NoticeRect&) const = default;
};

/// How far a window manager's frame reaches beyond the client area on each side.
struct FrameExtents {
  int32_t left;
  int32_t right;
  int32_t top;
  int32_t bottom;
};

/// (percent × 0.01) × value in extended precision, rounded to the nearest integer, ties to even.
int32_t PercentOf(int32_t value, int32_t percent);

/// (screen_size − size) in 32-bit unsigned arithmetic, halved rounding down.
int32_t CentredOrigin(int32_t size, int32_t screen_size);

/// The window's outer rectangle on `monitor`: the fixed percentage of each side, centred on it.
NoticeRect NoticeOuterRect(const NoticeRect& monitor);

/// The client area left inside `outer` once `frame` is taken off, at least 1 × 1.
NoticeRect ClientRectWithin(const NoticeRect& outer, const FrameExtents& frame);

}  // namespace install_notice

#endif  // INSTALL_NOTICE_NOTICE_GEOMETRY_H_
