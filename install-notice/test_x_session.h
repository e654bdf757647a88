#ifndef INSTALL_NOTICE_TEST_X_SESSION_H_
#define INSTALL_NOTICE_TEST_X_SESSION_H_

// An X session of its own for each test of the real install-notice: Xvfb on
// a free display, openbox when asked, the program, and a connection that
// reads the window's properties and drives it with XTest as a user would.

// GoogleTest comes before Xlib, whose None and Bool macros it would trip on.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace install_notice {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kStartTimeout{5000};  // server, window manager or window coming up
constexpr milliseconds kExitTimeout{3000};   // the program ending after the closing event
constexpr int kRepeatDelayMs = 250;          // the test server's auto-repeat delay

/// Waits for `duration`.
void Sleep(milliseconds duration);

/// The command that starts install-notice: in a cross build, through the
/// emulator that runs the test.
std::vector<std::string> NoticeCommand();

/// A child process with its standard error kept in a pipe.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  /// Starts `argv` with DISPLAY set to `display` (unset when empty); keeps `keep_fd` open in it.
  bool Start(const std::vector<std::string>& argv, const std::string& display, int keep_fd = -1);

  /// Waits up to `timeout` for the child to end; its exit status, or -1 while it runs.
  int WaitForExit(milliseconds timeout);

  /// Whether the child still runs.
  bool Running() { return WaitForExit(milliseconds(0)) < 0; }

  /// What the child has written to standard error since the last call.
  std::string Stderr();

  /// Ends the child with SIGTERM if it still runs.
  void Stop();

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  int stderr_fd_ = -1;
};

/// Interned atoms the tests read.
struct Atoms {
  Atom net_wm_name, utf8_string, net_frame_extents, net_wm_window_type, net_wm_window_type_normal,
      net_wm_state, net_wm_state_above, net_wm_state_skip_taskbar, net_wm_window_opacity,
      net_supporting_wm_check;
};

/// One Xvfb (and optionally openbox) for one test, with a connection to drive it.
class XSession {
 public:
  ~XSession();

  /// Starts Xvfb with a `width` × `height` screen on a free display, and openbox when `with_wm`.
  void Start(int width, int height, bool with_wm);

  /// Waits until the window manager answers a frame-size request, so it handles clients.
  void WaitForWindowManager();

  /// Starts install-notice and waits for its window; `focus` waits until it has the keyboard focus.
  void StartNotice(bool focus = true);

  /// The top-level window whose WM_CLASS class is the notice's, searched under `parent`.
  Window FindNotice(Window parent);

  /// Whether `window` is mapped and all its ancestors are.
  bool Viewable(Window window);

  /// The window that has the keyboard focus.
  Window FocusedWindow();

  /// The 32-bit items of `window`'s `property` of type `type`; empty when it has none.
  std::vector<long> Longs(Window window, Atom property, Atom type);

  /// The 8-bit text of `window`'s `property` of type `type`; empty when it has none.
  std::string Text(Window window, Atom property, Atom type);

  /// The window's client area in root coordinates.
  XRectangle ClientRect(Window window);

  /// Presses (`down`) or releases the key of `keysym`.
  void Key(KeySym keysym, bool down);

  /// Clicks the first mouse button in the middle of the notice's client area.
  void Click();

  Display* display() { return display_; }
  const std::string& name() { return name_; }
  Window window() { return window_; }
  const Atoms& atoms() { return atoms_; }
  Child& notice() { return notice_; }
  Child& server() { return server_; }

 private:
  // Hands `take` the property's items when it has the given type and format.
  template <typename Take>
  void ReadProperty(Window window, Atom property, Atom type, int format, long length, Take take) {
    Atom actual = None;
    int actual_format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, length, False, type, &actual,
                           &actual_format, &count, &after, &data) == Success &&
        actual == type && actual_format == format)
      take(data, count);
    if (data)
      XFree(data);
  }

  Child server_;
  Child window_manager_;
  Child notice_;
  std::string name_;
  Display* display_ = nullptr;
  Window root_ = None;
  Window window_ = None;
  Atoms atoms_ = {};
};

}  // namespace install_notice

#endif  // INSTALL_NOTICE_TEST_X_SESSION_H_
