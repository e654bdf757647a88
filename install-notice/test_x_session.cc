/*
 * Runs programs and a private X session for the tests. Child forks and executes a command under a
 * chosen DISPLAY, sends its stdin and stdout to /dev/null, and leaves its stderr in a non-blocking
 * pipe that is read later. XSession starts Xvfb and learns its display number through -displayfd.
 * It then opens its own connection, interns the atoms the tests read, and, when asked, starts
 * openbox and waits until openbox answers frame requests. StartNotice must follow Start; it
 * launches the program and finds its window by class, after which the window, geometry, property
 * and input helpers act on it. The destructor shuts down in reverse order: the notice, the window
 * manager, the connection and then the server.
 */
#include "test_x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <cstring>

namespace install_notice {

namespace {

// Windows can vanish between a query and the next call, and Xlib's default error handler would end
// the test process, so errors are ignored.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// After the server is killed, the I/O error must not end the test process.
int IgnoreIOError(Display*) {
  return 0;
}

// Lets a test outlive the server it killed instead of exiting in Xlib.
void KeepRunning(Display*, void*) {}

}  // namespace

void Sleep(milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

// When PROGRAM_EMULATOR is empty, the program runs directly; otherwise it runs as an argument of
// that command.
std::vector<std::string> NoticeCommand() {
  if (*PROGRAM_EMULATOR == '\0')
    return {INSTALL_NOTICE_PATH};
  return {PROGRAM_EMULATOR, INSTALL_NOTICE_PATH};
}

bool Child::Start(const std::vector<std::string>& argv, const std::string& display, int keep_fd) {
  int err[2];
  // O_CLOEXEC keeps the pipe out of every other child that is started; only this child gets the
  // write end, through the dup2 below.
  if (pipe2(err, O_CLOEXEC) != 0)
    return false;
  pid_ = fork();
  if (pid_ == 0) {
    if (display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display.c_str(), 1);
    // A dup2 target does not inherit close-on-exec, so the stderr copy survives execvp.
    dup2(err[1], STDERR_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    // Clearing close-on-exec lets this one descriptor survive execvp, which Xvfb needs to write
    // its display number.
    if (keep_fd >= 0)
      fcntl(keep_fd, F_SETFD, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
      args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // If execvp fails, 127 is the exit status the parent sees. _exit skips the atexit handlers
    // inherited from the test process.
    _exit(127);
  }
  // The parent closes its write end, so once the child and its descendants exit, read sees end of
  // file instead of waiting.
  close(err[1]);
  stderr_fd_ = err[0];
  // Non-blocking reads let Stderr return what has been written so far, even while the child is
  // still running.
  fcntl(stderr_fd_, F_SETFL, O_NONBLOCK);
  return pid_ > 0;
}

// Polls every 5 ms until the child is reaped or the timeout passes, and returns a negative status
// on timeout. Once reaped, the status is cached, so later calls return it straight away. A signal
// death maps to 128 plus the signal, for example 137 for SIGKILL.
int Child::WaitForExit(milliseconds timeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (status_ < 0 && pid_ > 0) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (Clock::now() >= deadline)
      break;
    Sleep(milliseconds(5));
  }
  return status_;
}

// Reads are consumed, so each call returns only the output written since the previous call, and an
// empty string once the pipe is closed.
std::string Child::Stderr() {
  std::string text;
  char buffer[512];
  ssize_t n;
  while (stderr_fd_ >= 0 && (n = read(stderr_fd_, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(n));
  return text;
}

// SIGTERM first, and SIGKILL only if the child has not exited within kExitTimeout, so the child
// always gets a chance to end by itself.
void Child::Stop() {
  if (pid_ > 0 && Running()) {
    kill(pid_, SIGTERM);
    if (WaitForExit(kExitTimeout) < 0) {
      kill(pid_, SIGKILL);
      WaitForExit(kExitTimeout);
    }
  }
  if (stderr_fd_ >= 0)
    close(stderr_fd_);
  stderr_fd_ = -1;
}

// Clients go before the connection and the server, so they do not see the server vanish under
// them.
XSession::~XSession() {
  notice_.Stop();
  window_manager_.Stop();
  if (display_)
    XCloseDisplay(display_);
  server_.Stop();
}

void XSession::Start(int width, int height, bool with_wm) {
  int ready[2];
  ASSERT_EQ(0, pipe2(ready, O_CLOEXEC));
  // A depth of 24 gives the 0xRRGGBB pixels that Capture compares.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -noreset keeps the server alive when its last client disconnects. -ardelay and -arinterval fix
  // the key repeat timing that the held-key test relies on. The write end of ready is passed as
  // keep_fd so Xvfb can write to it.
  ASSERT_TRUE(server_.Start(
      {"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-noreset",
       "-nolisten", "tcp", "-ardelay", std::to_string(kRepeatDelayMs), "-arinterval", "30"},
      "", ready[1]));
  // Closing our copy means a read sees end of file if Xvfb dies before writing, so the loop ends
  // instead of hanging.
  close(ready[1]);
  std::string number;
  pollfd fd = {ready[0], POLLIN, 0};
  char c;
  // Xvfb writes the display number followed by a newline, and each character gets up to
  // kStartTimeout. For example, "1\n" gives the name ":1".
  while (poll(&fd, 1, static_cast<int>(kStartTimeout.count())) > 0 && read(ready[0], &c, 1) == 1 &&
         c != '\n')
    number += c;
  close(ready[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << server_.Stderr();
  name_ = ":" + number;
  display_ = XOpenDisplay(name_.c_str());
  ASSERT_NE(nullptr, display_) << name_;
  XSetErrorHandler(IgnoreXError);
  XSetIOErrorHandler(IgnoreIOError);
  XSetIOErrorExitHandler(display_, KeepRunning, nullptr);
  root_ = DefaultRootWindow(display_);
  char* names[] = {const_cast<char*>("_NET_WM_NAME"),
                   const_cast<char*>("UTF8_STRING"),
                   const_cast<char*>("_NET_FRAME_EXTENTS"),
                   const_cast<char*>("_NET_WM_WINDOW_TYPE"),
                   const_cast<char*>("_NET_WM_WINDOW_TYPE_NORMAL"),
                   const_cast<char*>("_NET_WM_STATE"),
                   const_cast<char*>("_NET_WM_STATE_ABOVE"),
                   const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR"),
                   const_cast<char*>("_NET_WM_WINDOW_OPACITY"),
                   const_cast<char*>("_NET_SUPPORTING_WM_CHECK")};
  // XInternAtoms fills Atoms as one array through the cast below, so the names must keep the order
  // of Atoms' members and match their count, which this assertion checks.
  static_assert(sizeof names / sizeof *names == sizeof(Atoms) / sizeof(Atom));
  XInternAtoms(display_, names, sizeof names / sizeof *names, False,
               reinterpret_cast<Atom*>(&atoms_));
  if (with_wm) {
    ASSERT_TRUE(window_manager_.Start({"openbox", "--sm-disable"}, name_));
    ASSERT_NO_FATAL_FAILURE(WaitForWindowManager());
  }
}

// The deadline covers both stages: first the supporting-check window appearing on the root, then
// openbox actually answering a frame-extents request.
void XSession::WaitForWindowManager() {
  const Clock::time_point deadline = Clock::now() + kStartTimeout;
  while (Longs(root_, atoms_.net_supporting_wm_check, XA_WINDOW).empty()) {
    ASSERT_LT(Clock::now(), deadline) << "openbox did not start: " << window_manager_.Stderr();
    Sleep(milliseconds(10));
  }
  // The probe is never mapped, as the request only asks openbox to publish the extents it would
  // give the window.
  const Window probe = XCreateSimpleWindow(display_, root_, 0, 0, 10, 10, 0, 0, 0);
  XEvent request = {};
  request.xclient.type = ClientMessage;
  request.xclient.window = probe;
  request.xclient.message_type = XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  // Openbox names its check window before it listens on the root, so a
  // request can go unheard: ask again until it answers.
  while (Longs(probe, atoms_.net_frame_extents, XA_CARDINAL).empty()) {
    ASSERT_LT(Clock::now(), deadline) << "openbox does not answer";
    // EWMH client messages go to the root with these masks, which is where the window manager
    // listens.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XSync(display_, False);
    Sleep(milliseconds(20));
  }
  XDestroyWindow(display_, probe);
}

// The window must both exist and be viewable. If the program exits meanwhile, the wait stops at
// once and shows its stderr. When focus is wanted, the same deadline then covers the wait for the
// focus.
void XSession::StartNotice(bool focus) {
  ASSERT_TRUE(notice_.Start(NoticeCommand(), name_));
  const Clock::time_point deadline = Clock::now() + kStartTimeout;
  while ((window_ = FindNotice(root_)) == None || !Viewable(window_)) {
    ASSERT_TRUE(notice_.Running()) << notice_.Stderr();
    ASSERT_LT(Clock::now(), deadline) << "no window appeared";
    Sleep(milliseconds(5));
  }
  while (focus && FocusedWindow() != window_) {
    ASSERT_LT(Clock::now(), deadline) << "the window never got the focus";
    Sleep(milliseconds(5));
  }
}

// A depth-first search of the whole tree is needed because a window manager reparents the client
// into a frame, so it is not a direct child of the root. The first window found whose class is
// "Install_Test" is returned, or None.
Window XSession::FindNotice(Window parent) {
  Window root_return, parent_return;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display_, parent, &root_return, &parent_return, &children, &count))
    return None;
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    XClassHint hint = {};
    if (XGetClassHint(display_, children[i], &hint)) {
      if (std::strcmp(hint.res_class, "Install_Test") == 0)
        found = children[i];
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    if (found == None)
      found = FindNotice(children[i]);
  }
  if (children)
    XFree(children);
  return found;
}

bool XSession::Viewable(Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

Window XSession::FocusedWindow() {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

std::vector<long> XSession::Longs(Window window, Atom property, Atom type) {
  std::vector<long> values;
  // Xlib returns format-32 data as an array of long even where long is 64 bits, so the data is
  // copied as longs. The vector stays empty unless the callback runs.
  ReadProperty(window, property, type, 32, 64, [&](unsigned char* data, unsigned long count) {
    values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  });
  return values;
}

std::string XSession::Text(Window window, Atom property, Atom type) {
  std::string text;
  ReadProperty(window, property, type, 8, 1024, [&](unsigned char* data, unsigned long count) {
    text.assign(reinterpret_cast<char*>(data), count);
  });
  return text;
}

// The size comes from the window itself, without a frame, and the position is translated to root
// coordinates, so it stays right after reparenting. If the window is gone, the size is zero.
XRectangle XSession::ClientRect(Window window) {
  XWindowAttributes attributes = {};
  XGetWindowAttributes(display_, window, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child);
  return {static_cast<short>(x), static_cast<short>(y),
          static_cast<unsigned short>(attributes.width),
          static_cast<unsigned short>(attributes.height)};
}

void XSession::Key(KeySym keysym, bool down) {
  // XSync flushes the fake event and waits for the server, so the key has been delivered before
  // the caller sleeps or checks.
  XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down, CurrentTime);
  XSync(display_, False);
}

// Moves the pointer to the centre of the client area, then presses and releases button 1 there.
void XSession::Click() {
  const XRectangle client = ClientRect(window_);
  XTestFakeMotionEvent(display_, DefaultScreen(display_), client.x + client.width / 2,
                       client.y + client.height / 2, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

}  // namespace install_notice
