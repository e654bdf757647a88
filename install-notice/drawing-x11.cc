/*
 * Gets the notice window ready to paint itself with Xlib and Xft. OpenDrawing sets up, once per
 * display, the background pixel, the Xft text colour and the font. AttachDrawing then ties a GC
 * and an XftDraw to one window. DetachDrawing frees only that per-window pair, so the font and
 * colours outlive a window. CloseDrawing detaches and then frees the rest. DrawCentredText paints
 * the background and one UTF-8 line, but only while a window is attached.
 */
#include "drawing-x11.h"

#include <cstring>

#include "notice_window.h"

namespace install_notice {
namespace {

constexpr const char* kFontName = "sans-serif";  // fontconfig: the desktop's default face, size

// Widens one 8-bit channel of 0xRRGGBB to X's 16 bits by repeating the byte: for 0x336699 at shift
// 8, 0x66 * 0x101 gives 0x6666, and 0xFF gives 0xFFFF.
unsigned short Channel(uint32_t rgb, int shift) {
  return static_cast<unsigned short>(((rgb >> shift) & 0xFF) * 0x101);
}

}  // namespace

bool OpenDrawing(Display* display, int screen, Drawing* drawing, std::string* error) {
  drawing->display = display;
  drawing->screen = screen;
  Colormap colormap = DefaultColormap(display, screen);
  XColor face = {};
  face.red = Channel(kNotice.face_colour, 16);
  face.green = Channel(kNotice.face_colour, 8);
  face.blue = Channel(kNotice.face_colour, 0);
  face.flags = DoRed | DoGreen | DoBlue;
  // XAllocColor writes to face.pixel the closest pixel the default colormap can give.
  if (!XAllocColor(display, colormap, &face)) {
    *error = "cannot allocate the window's background colour";
    return false;
  }
  drawing->face_pixel = face.pixel;
  const XRenderColor text = {Channel(kNotice.text_colour, 16), Channel(kNotice.text_colour, 8),
                             Channel(kNotice.text_colour, 0), 0xFFFF};
  drawing->text_colour_allocated = XftColorAllocValue(display, DefaultVisual(display, screen),
                                                      colormap, &text, &drawing->text_colour);
  // The flag lets CloseDrawing free the colour only when it was allocated, even after a later step
  // fails.
  if (!drawing->text_colour_allocated) {
    *error = "cannot allocate the text colour";
    return false;
  }
  drawing->font = XftFontOpenName(display, screen, kFontName);
  if (!drawing->font) {
    *error = std::string("cannot open a \"") + kFontName + "\" font";
    return false;
  }
  return true;
}

bool AttachDrawing(Drawing* drawing, Window window) {
  drawing->window = window;
  drawing->gc = XCreateGC(drawing->display, window, 0, nullptr);
  drawing->draw =
      XftDrawCreate(drawing->display, window, DefaultVisual(drawing->display, drawing->screen),
                    DefaultColormap(drawing->display, drawing->screen));
  // On false, the GC may still exist; DetachDrawing frees whichever of the two was made.
  return drawing->draw != nullptr;
}

void DetachDrawing(Drawing* drawing) {
  if (drawing->draw)
    XftDrawDestroy(drawing->draw);
  if (drawing->gc)
    XFreeGC(drawing->display, drawing->gc);
  // Clearing the fields makes a second detach or close do nothing.
  drawing->draw = nullptr;
  drawing->gc = nullptr;
  drawing->window = None;
}

void CloseDrawing(Drawing* drawing) {
  DetachDrawing(drawing);
  if (drawing->font)
    XftFontClose(drawing->display, drawing->font);
  if (drawing->text_colour_allocated)
    XftColorFree(drawing->display, DefaultVisual(drawing->display, drawing->screen),
                 DefaultColormap(drawing->display, drawing->screen), &drawing->text_colour);
  drawing->font = nullptr;
  drawing->text_colour_allocated = false;
}

void DrawCentredText(const Drawing& drawing, int width, int height, const char* text) {
  if (!drawing.draw)
    return;
  XSetForeground(drawing.display, drawing.gc, drawing.face_pixel);
  XFillRectangle(drawing.display, drawing.window, drawing.gc, 0, 0, static_cast<unsigned>(width),
                 static_cast<unsigned>(height));
  // Centred the way DrawText's DT_CENTER | DT_VCENTER does it on Windows: by
  // the text's advance across, by the font's line height down.
  const FcChar8* utf8 = reinterpret_cast<const FcChar8*>(text);
  const int length = static_cast<int>(std::strlen(text));
  XGlyphInfo extents = {};
  XftTextExtentsUtf8(drawing.display, drawing.font, utf8, length, &extents);
  const int line_height = drawing.font->ascent + drawing.font->descent;
  // The text's advance is 120 in a window 300 wide, so x is 90. With height 100, ascent 12 and
  // descent 4, y is (100 - 16) / 2 + 12 = 54, the baseline. Text wider than the window gives a
  // negative x, so it is cut off on both sides.
  const int x = (width - extents.xOff) / 2;
  const int y = (height - line_height) / 2 + drawing.font->ascent;
  XftDrawStringUtf8(drawing.draw, &drawing.text_colour, drawing.font, x, y, utf8, length);
}

}  // namespace install_notice
