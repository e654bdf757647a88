// The notice window on X11: Xlib for the window, XRandR for the primary
// monitor, XKB for key repeat, EWMH hints for the window manager; the text is
// drawn by drawing-x11.cc. In order: setup, run (one event loop), cleanup.
#include "notice_window.h"

#include <poll.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "drawing-x11.h"
#include "fade.h"
#include "notice_geometry.h"
#include "system_key_rule.h"

namespace install_notice {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrameExtentsWaitMs = 500;  // longest wait for the frame's size before mapping
constexpr long kEventMask = ExposureMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;

enum AtomId {
  kWmProtocols,
  kWmDeleteWindow,
  kUtf8String,
  kNetWmName,
  kNetWmWindowType,
  kNetWmWindowTypeNormal,
  kNetWmPid,
  kNetWmWindowOpacity,
  kNetFrameExtents,
  kNetRequestFrameExtents,
  kNetActiveWindow,
  kNetSupported,
  kNetSupportingWmCheck,
  kAtomCount
};

constexpr const char* kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS",                // client messages from the window manager
    "WM_DELETE_WINDOW",            // the title bar's close button, Alt+F4 of the window manager
    "UTF8_STRING",                 // type of _NET_WM_NAME
    "_NET_WM_NAME",                // title in UTF-8
    "_NET_WM_WINDOW_TYPE",         // what kind of window this is
    "_NET_WM_WINDOW_TYPE_NORMAL",  // an ordinary top-level window
    "_NET_WM_PID",                 // which process owns the window
    "_NET_WM_WINDOW_OPACITY",      // the compositor's opacity, driven by the fade
    "_NET_FRAME_EXTENTS",          // the frame's size, set by the window manager
    "_NET_REQUEST_FRAME_EXTENTS",  // asks for the frame's size before mapping
    "_NET_ACTIVE_WINDOW",          // asks the window manager to activate the window
    "_NET_SUPPORTED",              // what the window manager understands
    "_NET_SUPPORTING_WM_CHECK",    // whether a window manager runs at all
};

// Xlib's error handler takes no context: the last protocol error is kept
// here, and only the window's creation looks at it.
int g_last_x_error = 0;

int RecordXError(Display*, XErrorEvent* event) {
  g_last_x_error = event->error_code;
  return 0;
}

int IgnoreIOError(Display*) {
  return 0;
}

class X11Notice {
 public:
  /// Connects, creates the window (not yet mapped) and asks for the frame's size.
  bool Setup(std::string* error);
  /// Maps the window and handles its events until it is closed or the connection is lost.
  bool Run(std::string* error);
  /// Frees what Setup took.
  void Cleanup();

 private:
  static void OnConnectionLost(Display* display, void* self);

  // Setup.
  std::vector<long> GetLongs(Window window, Atom property, Atom type);
  void FindWindowManager();
  NoticeRect PrimaryMonitor();
  bool CreateNoticeWindow(const NoticeRect& outer, std::string* error);
  void RequestFrameExtents();
  FrameExtents ReadFrameExtents();
  void FitIntoOuterRect(const FrameExtents& frame);

  // Run.
  bool WaitForEvent();
  int RunTimers();
  void MapWithFade();
  void SetOpacity(uint32_t opacity);
  void OnExpose(const XExposeEvent& event);
  void OnConfigure(const XConfigureEvent& event);
  void OnKeyPress(const XKeyEvent& event);
  void OnKeyRelease(const XKeyEvent& event);
  void OnClientMessage(const XClientMessageEvent& event);
  void OnPropertyNotify(const XPropertyEvent& event);
  void OnDestroyNotify(const XDestroyWindowEvent& event);
  NoticeKey KeyOf(const XKeyEvent& event);
  void Close();

  Display* display_ = nullptr;
  int screen_ = 0;
  Window root_ = None;
  Window window_ = None;
  Atom atoms_[kAtomCount] = {};
  bool detectable_repeat_ = false;
  bool window_manager_ = false;
  bool frame_request_ = false;  ///< the window manager answers _NET_REQUEST_FRAME_EXTENTS
  bool connection_lost_ = false;
  Cursor cursor_ = None;
  Drawing drawing_;
  NoticeRect outer_ = {};
  bool frame_pending_ = false;  ///< the window manager has not told its frame's size yet
  int width_ = 0;
  int height_ = 0;
  bool mapped_ = false;
  Clock::time_point map_deadline_;  ///< when to map without the frame's size
  bool focus_wanted_ = false;
  bool fading_ = false;
  int fade_step_ = 0;
  Clock::time_point fade_start_;
  SystemKeyRule keys_;
  bool closed_ = false;
};

void X11Notice::OnConnectionLost(Display*, void* self) {
  static_cast<X11Notice*>(self)->connection_lost_ = true;
}

// --- Setup ------------------------------------------------------------------

bool X11Notice::Setup(std::string* error) {
  display_ = XOpenDisplay(nullptr);
  if (!display_) {
    const char* name = XDisplayName(nullptr);
    *error = *name ? std::string("cannot open display \"") + name + "\""
                   : "cannot open a display: DISPLAY is not set";
    return false;
  }
  XSetErrorHandler(RecordXError);
  XSetIOErrorHandler(IgnoreIOError);
  XSetIOErrorExitHandler(display_, OnConnectionLost, this);
  // Without this a held key sends a release before each repeated press.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);
  detectable_repeat_ = supported;
  screen_ = DefaultScreen(display_);
  root_ = RootWindow(display_, screen_);
  XInternAtoms(display_, const_cast<char**>(kAtomNames), kAtomCount, False, atoms_);
  FindWindowManager();

  const NoticeRect monitor = PrimaryMonitor();
  cursor_ = XCreateFontCursor(display_, XC_left_ptr);
  if (!OpenDrawing(display_, screen_, &drawing_, error))
    return false;
  if (!CreateNoticeWindow(NoticeOuterRect(monitor), error))
    return false;
  RequestFrameExtents();
  return true;
}

std::vector<long> X11Notice::GetLongs(Window window, Atom property, Atom type) {
  std::vector<long> values;
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display_, window, property, 0, 1024, False, type, &actual_type, &format,
                         &count, &after, &data) == Success &&
      actual_type == type && format == 32) {
    const long* longs = reinterpret_cast<const long*>(data);
    values.assign(longs, longs + count);
  }
  if (data)
    XFree(data);
  return values;
}

void X11Notice::FindWindowManager() {
  const std::vector<long> check = GetLongs(root_, atoms_[kNetSupportingWmCheck], XA_WINDOW);
  if (check.empty())
    return;
  // A window manager that has gone leaves a stale property on the root;
  // only a check window that names itself is alive.
  const Window wm = static_cast<Window>(check[0]);
  const std::vector<long> self = GetLongs(wm, atoms_[kNetSupportingWmCheck], XA_WINDOW);
  if (self.empty() || static_cast<Window>(self[0]) != wm)
    return;
  window_manager_ = true;
  for (long atom : GetLongs(root_, atoms_[kNetSupported], XA_ATOM))
    if (static_cast<Atom>(atom) == atoms_[kNetRequestFrameExtents])
      frame_request_ = true;
}

NoticeRect X11Notice::PrimaryMonitor() {
  NoticeRect monitor = {0, 0, DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XRRQueryExtension(display_, &event_base, &error_base) ||
      !XRRQueryVersion(display_, &major, &minor) || (major == 1 && minor < 5))
    return monitor;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(display_, root_, True, &count);
  for (int i = 0; i < count; ++i) {
    if (monitors[i].primary) {
      monitor = {monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height};
      break;
    }
  }
  if (monitors)
    XRRFreeMonitors(monitors);
  return monitor;
}

bool X11Notice::CreateNoticeWindow(const NoticeRect& outer, std::string* error) {
  g_last_x_error = 0;
  XSetWindowAttributes attributes = {};
  attributes.background_pixel = drawing_.face_pixel;
  attributes.cursor = cursor_;
  attributes.bit_gravity = ForgetGravity;  // a resize exposes the whole window
  attributes.event_mask = kEventMask | PropertyChangeMask;
  window_ = XCreateWindow(display_, root_, outer.left, outer.top,
                          static_cast<unsigned>(outer.width), static_cast<unsigned>(outer.height),
                          0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel | CWCursor | CWBitGravity | CWEventMask, &attributes);

  XTextProperty name = {};
  char* title_list[] = {const_cast<char*>(kNotice.title)};
  XWMHints wm = {};
  wm.flags = InputHint | StateHint;
  wm.input = True;
  wm.initial_state = NormalState;
  XClassHint class_hint = {const_cast<char*>("install-notice"),
                           const_cast<char*>(kNotice.class_name)};
  if (!XStringListToTextProperty(title_list, 1, &name)) {
    *error = "out of memory";
    return false;
  }
  XSetWMProperties(display_, window_, &name, nullptr, nullptr, 0, nullptr, &wm, &class_hint);
  XFree(name.value);

  XChangeProperty(display_, window_, atoms_[kNetWmName], atoms_[kUtf8String], 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(kNotice.title),
                  static_cast<int>(std::strlen(kNotice.title)));
  const long type = static_cast<long>(atoms_[kNetWmWindowTypeNormal]);
  XChangeProperty(display_, window_, atoms_[kNetWmWindowType], XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display_, window_, atoms_[kNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XSetWMProtocols(display_, window_, &atoms_[kWmDeleteWindow], 1);

  // Until the window manager tells its frame's size the client area is the
  // whole outer rectangle; without a window manager it stays so.
  outer_ = outer;
  frame_pending_ = window_manager_;
  FitIntoOuterRect({});
  if (!frame_pending_)
    XSelectInput(display_, window_, kEventMask);

  const bool attached = AttachDrawing(&drawing_, window_);
  XSync(display_, False);
  if (connection_lost_ || g_last_x_error != 0 || !attached) {
    // No error code means no reason to give: its text would be a bare "0".
    char text[80] = "";
    if (!connection_lost_ && g_last_x_error != 0)
      XGetErrorText(display_, g_last_x_error, text, sizeof text);
    *error = std::string("cannot create the window") + (*text ? ": " : "") + text;
    return false;
  }
  return true;
}

void X11Notice::RequestFrameExtents() {
  // The window is mapped once the answer comes, or after a short wait; a
  // window manager too slow for that tells the frame's size when it maps the
  // window, and the client area is fitted then.
  map_deadline_ = Clock::now();
  if (!frame_request_)
    return;
  XEvent request = {};
  request.xclient.type = ClientMessage;
  request.xclient.window = window_;
  request.xclient.message_type = atoms_[kNetRequestFrameExtents];
  request.xclient.format = 32;
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(display_);
  map_deadline_ += std::chrono::milliseconds(kFrameExtentsWaitMs);
}

FrameExtents X11Notice::ReadFrameExtents() {
  FrameExtents frame = {};
  const std::vector<long> extents = GetLongs(window_, atoms_[kNetFrameExtents], XA_CARDINAL);
  if (extents.size() == 4) {
    frame.left = static_cast<int32_t>(extents[0]);
    frame.right = static_cast<int32_t>(extents[1]);
    frame.top = static_cast<int32_t>(extents[2]);
    frame.bottom = static_cast<int32_t>(extents[3]);
  }
  return frame;
}

void X11Notice::FitIntoOuterRect(const FrameExtents& frame) {
  // The frame lies inside the outer rectangle, so the client area shrinks by
  // it; the position stays that of the frame's corner.
  const NoticeRect client = ClientRectWithin(outer_, frame);
  width_ = client.width;
  height_ = client.height;
  XResizeWindow(display_, window_, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
  XSizeHints size = {};
  size.flags = USPosition | PPosition | PSize | PWinGravity;
  size.x = outer_.left;
  size.y = outer_.top;
  size.width = width_;
  size.height = height_;
  size.win_gravity = NorthWestGravity;
  XSetWMNormalHints(display_, window_, &size);
}

// --- Run --------------------------------------------------------------------

bool X11Notice::Run(std::string* error) {
  while (!closed_) {
    if (!WaitForEvent()) {
      *error = std::string("lost the connection to display \"") + DisplayString(display_) + "\"";
      return false;
    }
    XEvent event;
    XNextEvent(display_, &event);
    switch (event.type) {
      case Expose:
        OnExpose(event.xexpose);
        break;
      case ConfigureNotify:
        OnConfigure(event.xconfigure);
        break;
      case KeyPress:
        OnKeyPress(event.xkey);
        break;
      case KeyRelease:
        OnKeyRelease(event.xkey);
        break;
      case ClientMessage:
        OnClientMessage(event.xclient);
        break;
      case PropertyNotify:
        OnPropertyNotify(event.xproperty);
        break;
      case DestroyNotify:
        OnDestroyNotify(event.xdestroywindow);
        break;
      default:
        break;
    }
  }
  return true;
}

bool X11Notice::WaitForEvent() {
  for (;;) {
    const int timeout = RunTimers();
    // XPending sends the timers' requests and reads what has arrived; it has
    // to be the last Xlib call before poll. Xlib reads the connection on a
    // flush too, so an event that came in after the check and before a later
    // XFlush would wait in the queue while poll waits on an empty socket: a
    // key released right after an auto-repeat press then went unhandled.
    if (XPending(display_) > 0)
      return true;
    if (connection_lost_)
      return false;
    pollfd fd = {ConnectionNumber(display_), POLLIN, 0};
    if (poll(&fd, 1, timeout) < 0 && errno != EINTR) {
      connection_lost_ = true;
      return false;
    }
  }
}

// Maps the window once the wait for the frame's size is over, and steps the
// fade; returns the milliseconds until the next of these is due, -1 for none.
int X11Notice::RunTimers() {
  const Clock::time_point now = Clock::now();
  if (!mapped_) {
    if (now < map_deadline_) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(map_deadline_ - now);
      return static_cast<int>(left.count());
    }
    MapWithFade();
  }
  if (!fading_ || window_ == None)
    return -1;
  const FadeStep fade = FadeAt(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - fade_start_).count());
  if (fade.done) {
    XDeleteProperty(display_, window_, atoms_[kNetWmWindowOpacity]);
    fading_ = false;
    return -1;
  }
  if (fade.step != fade_step_) {
    fade_step_ = fade.step;
    SetOpacity(fade.opacity);
  }
  return fade.next_in_ms;
}

void X11Notice::MapWithFade() {
  // Without a compositor the opacity has no effect and the window simply
  // appears; with one it comes up from fully transparent. The focus can only
  // be set once the window is viewable, which its first expose tells.
  mapped_ = true;
  SetOpacity(0);
  XMapWindow(display_, window_);
  fading_ = true;
  fade_step_ = 0;
  fade_start_ = Clock::now();
  focus_wanted_ = true;
}

void X11Notice::SetOpacity(uint32_t opacity) {
  const long value = static_cast<long>(opacity);
  XChangeProperty(display_, window_, atoms_[kNetWmWindowOpacity], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
}

void X11Notice::OnExpose(const XExposeEvent& event) {
  if (event.count > 0 || event.window != window_)
    return;
  if (focus_wanted_) {
    focus_wanted_ = false;
    if (window_manager_) {
      XEvent activate = {};
      activate.xclient.type = ClientMessage;
      activate.xclient.window = window_;
      activate.xclient.message_type = atoms_[kNetActiveWindow];
      activate.xclient.format = 32;
      activate.xclient.data.l[0] = 1;  // source: an application
      activate.xclient.data.l[1] = CurrentTime;
      XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &activate);
    }
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  }
  DrawCentredText(drawing_, width_, height_, kNotice.text);
}

void X11Notice::OnConfigure(const XConfigureEvent& event) {
  if (event.window != window_)
    return;
  width_ = event.width;
  height_ = event.height;
}

void X11Notice::OnKeyPress(const XKeyEvent& event) {
  const HeldModifiers held = {(event.state & Mod1Mask) != 0, (event.state & ControlMask) != 0};
  // Without a window manager to take it, Alt+F4 is ours to handle.
  if (keys_.ClosesOnPress(KeyOf(event), held))
    Close();
}

void X11Notice::OnKeyRelease(const XKeyEvent& event) {
  if (!detectable_repeat_ && XEventsQueued(display_, QueuedAfterReading) > 0) {
    // An auto-repeat without detectable repeat: a release and a press of the
    // same key at the same moment.
    XEvent next;
    XPeekEvent(display_, &next);
    if (next.type == KeyPress && next.xkey.keycode == event.keycode && next.xkey.time == event.time)
      return;
  }
  const HeldModifiers held = {(event.state & Mod1Mask) != 0, (event.state & ControlMask) != 0};
  if (keys_.ClosesOnRelease(KeyOf(event), held))
    Close();
}

void X11Notice::OnClientMessage(const XClientMessageEvent& event) {
  if (event.message_type == atoms_[kWmProtocols] &&
      static_cast<Atom>(event.data.l[0]) == atoms_[kWmDeleteWindow])
    Close();
}

void X11Notice::OnPropertyNotify(const XPropertyEvent& event) {
  if (!frame_pending_ || event.window != window_ || event.atom != atoms_[kNetFrameExtents])
    return;
  frame_pending_ = false;
  FitIntoOuterRect(ReadFrameExtents());
  XSelectInput(display_, window_, kEventMask);
  if (!mapped_)
    MapWithFade();
}

void X11Notice::OnDestroyNotify(const XDestroyWindowEvent& event) {
  // Destroyed by someone else: the same end as a close.
  if (event.window != window_ || window_ == None)
    return;
  window_ = None;
  closed_ = true;
}

NoticeKey X11Notice::KeyOf(const XKeyEvent& event) {
  switch (XkbKeycodeToKeysym(display_, static_cast<KeyCode>(event.keycode), 0, 0)) {
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
      return NoticeKey::kAlt;
    case XK_Control_L:
    case XK_Control_R:
      return NoticeKey::kCtrl;
    case XK_F4:
      return NoticeKey::kF4;
    case XK_F10:
      return NoticeKey::kF10;
    default:
      return NoticeKey::kOther;
  }
}

void X11Notice::Close() {
  if (window_ == None)
    return;
  DetachDrawing(&drawing_);
  XDestroyWindow(display_, window_);
  XFlush(display_);
  window_ = None;
  closed_ = true;
}

// --- Cleanup ----------------------------------------------------------------

void X11Notice::Cleanup() {
  if (!display_)
    return;
  if (!connection_lost_) {
    CloseDrawing(&drawing_);
    if (cursor_ != None)
      XFreeCursor(display_, cursor_);
    if (window_ != None)
      XDestroyWindow(display_, window_);
  }
  XCloseDisplay(display_);
  display_ = nullptr;
}

}  // namespace

bool RunNoticeWindow(std::string* error) {
  X11Notice notice;
  const bool shown = notice.Setup(error) && notice.Run(error);
  notice.Cleanup();
  return shown;
}

}  // namespace install_notice
