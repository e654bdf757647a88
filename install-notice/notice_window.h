#ifndef INSTALL_NOTICE_NOTICE_WINDOW_H_
#define INSTALL_NOTICE_NOTICE_WINDOW_H_

#include <cstdint>
#include <string>

namespace install_notice {

/// The notice window's fixed values.
struct NoticeConstants {
  const char* class_name;
  const char* title;
  const char* text;
  int32_t percent_of_screen;
  int fade_milliseconds;
  uint32_t face_colour;
  uint32_t text_colour;
};

/// Everything the notice window shows and how big it is. The texts are exact
/// to the byte: installers and tests look the window up by its class
/// "Install_Test" (underscore, capital T) and its title, so neither is tidied.
constexpr NoticeConstants kNotice = {
    .class_name = "Install_Test",               // window class, also the X11 WM_CLASS class
    .title = "Press any key to continue ....",  // title bar text: one blank, four full stops
    .text = "Installation success",             // the one line shown in the client area
    .percent_of_screen = 40,                    // outer width and height, percent of the monitor's
    .fade_milliseconds = 500,                   // fade from transparent to opaque
    .face_colour = 0xF0F0F0,                    // dialog face colour (0xRRGGBB) behind the text
    .text_colour = 0x000000,                    // text colour (0xRRGGBB)
};

/// Shows the notice until it is closed (a key released, the close button,
/// Alt+F4). False, with `error` set to one line saying why, when the window
/// cannot be shown or the window system fails while it is up. Each platform
/// file (notice_window-x11.cc, notice_window-win32.cc) defines it.
bool RunNoticeWindow(std::string* error);

}  // namespace install_notice

#endif  // INSTALL_NOTICE_NOTICE_WINDOW_H_
