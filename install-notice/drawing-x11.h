#ifndef INSTALL_NOTICE_DRAWING_X11_H_
#define INSTALL_NOTICE_DRAWING_X11_H_

// The notice's drawing layer on X11: its font, its two colours and the text.
// Only notice_window-x11.cc includes it, and only drawing-x11.cc calls Xft.
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <string>

namespace install_notice {

/// The font and colours the notice paints with, and the window they paint on.
struct Drawing {
  Display* display = nullptr;
  int screen = 0;
  XftFont* font = nullptr;
  XftColor text_colour{};
  bool text_colour_allocated = false;
  unsigned long face_pixel = 0;  ///< the face colour, also the window's background
  Window window = None;
  XftDraw* draw = nullptr;
  GC gc = nullptr;
};

/// Allocates the two colours and opens the desktop's default font; false, `error` set, on failure.
bool OpenDrawing(Display* display, int screen, Drawing* drawing, std::string* error);

/// Makes `window` the one drawn on; false when it cannot be drawn on.
bool AttachDrawing(Drawing* drawing, Window window);

/// Lets go of the window, before it is destroyed.
void DetachDrawing(Drawing* drawing);

/// Frees the window's drawing state, the font and the colours.
void CloseDrawing(Drawing* drawing);

/// Fills `width` × `height` with the face colour and draws `text` centred on one line over it.
void DrawCentredText(const Drawing& drawing, int width, int height, const char* text);

}  // namespace install_notice

#endif  // INSTALL_NOTICE_DRAWING_X11_H_
