// The notice window on Win32: one window class, one window procedure with a
// handler per message, and the thread's message loop.
#include "notice_window.h"

#include <windows.h>

#include "fade.h"
#include "notice_geometry.h"

namespace install_notice {
namespace {

constexpr UINT kClassStyle = CS_HREDRAW | CS_VREDRAW;  // repaint whole on any resize
constexpr int kFaceBrush = COLOR_BTNFACE + 1;          // system colour brush value 16
constexpr UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_CENTER;

// What failed, with the system's reason when it gives one. Some calls fail
// without setting an error (CreateWindowExA with no display to show on, under
// Wine): the text of code 0 is "Success", which must not follow a failure.
std::string Failure(const char* what, DWORD error) {
  if (error == ERROR_SUCCESS)
    return what;
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text, sizeof text, nullptr);
  while (n > 0 &&
         (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.'))
    --n;
  if (n == 0)
    return std::string(what) + ": error " + std::to_string(error);
  return std::string(what) + ": " + std::string(text, n);
}

// The text over the face colour that BeginPaint, or the sender of
// WM_PRINTCLIENT, has already filled the client area with.
void PaintText(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, kNotice.text, -1, &client, kTextFormat);
}

LRESULT OnKeyUp(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  // The default handling of the close command destroys the window before
  // SendMessageA returns; the key-up still goes on to the default handling.
  SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  return DefWindowProcA(window, message, w_param, l_param);
}

LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  PaintText(window, dc);
  EndPaint(window, &paint);
  return 0;
}

// The fade draws the window through WM_PRINTCLIENT: with the text drawn here
// too, it fades in whole rather than empty.
LRESULT OnPrintClient(HWND window, HDC dc) {
  PaintText(window, dc);
  return 0;
}

LRESULT OnDestroy() {
  PostQuitMessage(0);
  return 0;
}

// Every message for the notice comes here with its window, so the procedure
// needs no state of its own: key releases, paints and the end are handled,
// everything else (system keys, mouse, the close command) is the default's.
LRESULT CALLBACK NoticeWindowProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_KEYUP:
      return OnKeyUp(window, message, w_param, l_param);
    case WM_PAINT:
      return OnPaint(window);
    case WM_PRINTCLIENT:
      return OnPrintClient(window, reinterpret_cast<HDC>(w_param));
    case WM_DESTROY:
      return OnDestroy();
    default:
      return DefWindowProcA(window, message, w_param, l_param);
  }
}

bool RegisterNoticeClass(HINSTANCE instance, HICON icon, HCURSOR cursor, std::string* error) {
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = kClassStyle;
  window_class.lpfnWndProc = NoticeWindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = icon;
  window_class.hCursor = cursor;
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(kFaceBrush));
  window_class.lpszClassName = kNotice.class_name;
  window_class.hIconSm = icon;
  SetLastError(ERROR_SUCCESS);
  if (RegisterClassExA(&window_class) == 0) {
    *error = Failure("cannot register the window class", GetLastError());
    return false;
  }
  return true;
}

// Dispatches the thread's messages until the quit message, which the
// window's destruction posts; false, `error` set, when GetMessageA fails.
bool RunMessageLoop(std::string* error) {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0)
      return true;
    if (got == -1) {
      *error = Failure("cannot get the next message", GetLastError());
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

bool RunNoticeWindow(std::string* error) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  const HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
  const HCURSOR cursor = LoadCursorA(nullptr, IDC_ARROW);
  const NoticeRect screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (!RegisterNoticeClass(instance, icon, cursor, error))
    return false;
  const NoticeRect outer = NoticeOuterRect(screen);
  SetLastError(ERROR_SUCCESS);
  const HWND window =
      CreateWindowExA(0, kNotice.class_name, kNotice.title, WS_OVERLAPPEDWINDOW, outer.left,
                      outer.top, outer.width, outer.height, nullptr, nullptr, instance, nullptr);
  if (!window) {
    *error = Failure("cannot create the window", GetLastError());
    return false;
  }
  AnimateWindow(window, static_cast<DWORD>(FadeMilliseconds()), AW_BLEND | AW_ACTIVATE);
  SetFocus(window);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  InvalidateRect(window, nullptr, TRUE);
  return RunMessageLoop(error);
}

}  // namespace install_notice
