// The real install-notice in a real X server: each test starts Xvfb on a
// free display, openbox where it wants a window manager, and the program,
// then drives it with XTest the way a user would (test_x_session.h).
#include "test_x_session.h"

#include <signal.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace install_notice {
namespace {

// Tests that expect the program to stay open sleep this long after each step before checking that
// it is still running.
constexpr milliseconds kSettle{250};    // time given to the program to react, or not
// Both the opacity watch and the wait before sampling pixels use this, so the window is already
// fully opaque when its pixels are read.
constexpr milliseconds kFadeDone{800};  // the 500 ms fade with room to spare

// --- Geometry -------------------------------------------------------------

struct GeometryCase {
  const char* name;
  int screen_width, screen_height;
  bool with_wm;
  // The expected outer rectangle, frame included. For 800x600, 40 percent gives 320x240, centred
  // at ((800-320)/2, (600-240)/2) = (240, 180).
  XRectangle outer;
};

// With this, gtest names a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const GeometryCase& c, std::ostream* out) {
  *out << c.name;
}

class GeometryTest : public testing::TestWithParam<GeometryCase> {};

// The outer size is rebuilt from the client rectangle plus the frame extents the window manager
// publishes, because the percentage applies to the whole window, title bar and borders included.
TEST_P(GeometryTest, OuterRectangleIsFortyPercentCentred) {
  const GeometryCase& c = GetParam();
  XSession x;
  ASSERT_NO_FATAL_FAILURE(x.Start(c.screen_width, c.screen_height, c.with_wm));
  ASSERT_NO_FATAL_FAILURE(x.StartNotice());
  const XRectangle client = x.ClientRect(x.window());
  // _NET_FRAME_EXTENTS holds four cardinals in the order left, right, top, bottom.
  std::vector<long> frame = x.Longs(x.window(), x.atoms().net_frame_extents, XA_CARDINAL);
  // Without a window manager nobody sets the frame extents, so the property must be absent.
  if (!c.with_wm) {
    EXPECT_TRUE(frame.empty());
  }
  // Padding with zeros makes an absent property act as a frame of no width, so the outer rectangle
  // equals the client rectangle.
  frame.resize(4, 0);  // left, right, top, bottom
  // The frame adds to the left of and above the client area, so the origin moves back by the left
  // and top extents, and the size grows by both sides of each axis.
  const XRectangle outer = {static_cast<short>(client.x - frame[0]),
                            static_cast<short>(client.y - frame[2]),
                            static_cast<unsigned short>(client.width + frame[0] + frame[1]),
                            static_cast<unsigned short>(client.height + frame[2] + frame[3])};
  // The measured geometry is printed on every run, pass or fail, to make a mismatch with a given
  // window manager easy to read.
  std::printf("%dx%d screen: outer %dx%d+%d+%d, client %dx%d+%d+%d, frame l%ld r%ld t%ld b%ld\n",
              c.screen_width, c.screen_height, outer.width, outer.height, outer.x, outer.y,
              client.width, client.height, client.x, client.y, frame[0], frame[1], frame[2],
              frame[3]);
  EXPECT_EQ(c.outer.x, outer.x);
  EXPECT_EQ(c.outer.y, outer.y);
  EXPECT_EQ(c.outer.width, outer.width);
  EXPECT_EQ(c.outer.height, outer.height);
}

// In the 854x480 case, 40 percent of 854 is 341.6, and the expected 342 means it is rounded to the
// nearest pixel. Centring then gives x = (854-342)/2 = 256 and y = (480-192)/2 = 144.
INSTANTIATE_TEST_SUITE_P(
    Screens, GeometryTest,
    testing::Values(GeometryCase{"Screen800x600", 800, 600, true, {240, 180, 320, 240}},
                    GeometryCase{"Screen854x480", 854, 480, true, {256, 144, 342, 192}},
                    GeometryCase{
                        "Screen800x600NoWindowManager", 800, 600, false, {240, 180, 320, 240}}),
    [](const testing::TestParamInfo<GeometryCase>& param) { return param.param.name; });

// No window manager runs here, so the client rectangle is the outer rectangle. Sizing and centring
// must use the primary monitor, not the whole 800x600 screen.
TEST(NoticeX11Test, CentresOnThePrimaryMonitor) {
  XSession x;
  ASSERT_NO_FATAL_FAILURE(x.Start(800, 600, false));
  int major = 0, minor = 0;
  // XRRSetMonitor needs RandR 1.5, so older servers skip the test instead of failing it.
  if (!XRRQueryVersion(x.display(), &major, &minor) || (major == 1 && minor < 5))
    GTEST_SKIP() << "the server has no RandR monitors";
  // Two monitors side by side; the right-hand one, lower down, is primary.
  XRRMonitorInfo left = {};
  left.name = XInternAtom(x.display(), "LEFT", False);
  left.width = 400;
  left.height = 600;
  // These are physical sizes in millimetres; the test never checks them.
  left.mwidth = 100;
  left.mheight = 150;
  // The right monitor starts as a copy of the left one, so only the fields set below differ:
  // primary, 400x400, at (400, 200).
  XRRMonitorInfo right = left;
  right.name = XInternAtom(x.display(), "RIGHT", False);
  right.primary = True;
  right.x = 400;
  right.y = 200;
  right.height = 400;
  XRRSetMonitor(x.display(), DefaultRootWindow(x.display()), &left);
  XRRSetMonitor(x.display(), DefaultRootWindow(x.display()), &right);
  // The sync makes the server hold both monitors before the program starts and reads them.
  XSync(x.display(), False);
  ASSERT_NO_FATAL_FAILURE(x.StartNotice());
  const XRectangle client = x.ClientRect(x.window());
  // 40 percent of the primary monitor's 400 pixels is 160, and (400-160)/2 = 120 is added to that
  // monitor's origin on each axis.
  EXPECT_EQ(400 + 120, client.x);  // 160 wide, centred in 400
  EXPECT_EQ(200 + 120, client.y);  // 160 high, centred in 400
  EXPECT_EQ(160, client.width);
  EXPECT_EQ(160, client.height);
}

// --- Identity and look ----------------------------------------------------

TEST(NoticeX11Test, IdentifiesItselfAsAnOrdinaryWindow) {
  XSession x;
  ASSERT_NO_FATAL_FAILURE(x.Start(800, 600, true));
  ASSERT_NO_FATAL_FAILURE(x.StartNotice());
  const Atoms& a = x.atoms();
  const std::string title = "Press any key to continue ....";
  // The title has to appear both as the legacy STRING property and as the UTF-8 _NET_WM_NAME,
  // since window managers read one or the other.
  EXPECT_EQ(title, x.Text(x.window(), XA_WM_NAME, XA_STRING));
  EXPECT_EQ(title, x.Text(x.window(), a.net_wm_name, a.utf8_string));
  XClassHint hint = {};
  ASSERT_TRUE(XGetClassHint(x.display(), x.window(), &hint));
  // Only the class is compared; res_name is fetched with it and is freed without being checked.
  EXPECT_STREQ("Install_Test", hint.res_class);
  XFree(hint.res_name);
  XFree(hint.res_class);
  // The window type must be exactly one atom, NORMAL.
  EXPECT_EQ(std::vector<long>{static_cast<long>(a.net_wm_window_type_normal)},
            x.Longs(x.window(), a.net_wm_window_type, XA_ATOM));
  // An absent or empty state list also passes; only the always-on-top and skip-taskbar states are
  // forbidden.
  for (long state : x.Longs(x.window(), a.net_wm_state, XA_ATOM)) {
    EXPECT_NE(static_cast<long>(a.net_wm_state_above), state);
    EXPECT_NE(static_cast<long>(a.net_wm_state_skip_taskbar), state);
  }
  XWMHints* wm_hints = XGetWMHints(x.display(), x.window());
  ASSERT_NE(nullptr, wm_hints);
  // No icon of its own may be set, neither as a pixmap nor as a window.
  EXPECT_FALSE(wm_hints->flags & (IconPixmapHint | IconWindowHint));
  XFree(wm_hints);
}

TEST(NoticeX11Test, FadesInToOpaque) {
  XSession x;
  ASSERT_NO_FATAL_FAILURE(x.Start(800, 600, true));
  // Passing false skips waiting for the focus, so the watch starts as early as possible in the
  // fade.
  ASSERT_NO_FATAL_FAILURE(x.StartNotice(false));
  const Atom opacity = x.atoms().net_wm_window_opacity;
  // Our own connection asks for property events on the notice window, which makes each opacity
  // change visible here.
  XSelectInput(x.display(), x.window(), PropertyChangeMask);
  // A value set before the event mask took effect would otherwise be missed, so the starting
  // opacity is read directly.
  std::vector<long> first = x.Longs(x.window(), opacity, XA_CARDINAL);
  std::vector<unsigned long> seen;
  if (!first.empty())
    seen.push_back(static_cast<unsigned long>(first[0]));
  bool removed = false;
  const Clock::time_point deadline = Clock::now() + kFadeDone;
  while (Clock::now() < deadline) {
    // Each pass drains every queued event and then sleeps 5 ms until the deadline.
    while (XPending(x.display())) {
      XEvent event;
      XNextEvent(x.display(), &event);
      if (event.type != PropertyNotify || event.xproperty.atom != opacity)
        continue;
      // A delete of the opacity property counts as the program ending the fade.
      if (event.xproperty.state == PropertyDelete) {
        removed = true;
      } else {
        // The event does not carry the value, so the property is read again. Intermediate steps
        // may be skipped this way, which is why only an ordering is checked and not an exact
        // series.
        const std::vector<long> value = x.Longs(x.window(), opacity, XA_CARDINAL);
        if (!value.empty())
          seen.push_back(static_cast<unsigned long>(value[0]));
      }
    }
    Sleep(milliseconds(5));
  }
  const std::vector<long> last = x.Longs(x.window(), opacity, XA_CARDINAL);
  // When the fade is over, the window is either unmarked or marked fully opaque.
  EXPECT_TRUE(last.empty() || static_cast<unsigned long>(last[0]) == 0xFFFFFFFFul);
  EXPECT_TRUE(removed);
  ASSERT_GE(seen.size(), 3u) << "the fade was not seen stepping";
  for (size_t i = 1; i < seen.size(); ++i)
    EXPECT_LE(seen[i - 1], seen[i]) << "opacity went down at step " << i;
  // The first value seen must be below half opacity, which shows the window did start out faint.
  EXPECT_LT(seen.front(), 0x80000000ul);
}

// Pixels of the client area: the face colour, and where the dark ones are.
struct Paint {
  // face counts pixels of exactly the face colour. dark counts pixels whose three channels are all
  // below 0x60.
  long face = 0, dark = 0, total = 0;
  // The box starts inverted, so the first dark pixel sets all four edges. If no pixel is dark,
  // right and bottom stay at -1.
  int dark_left = 1 << 30, dark_right = -1, dark_top = 1 << 30, dark_bottom = -1;
};

// Reads the client area from the server. If XGetImage fails, the counts come back as zero, which
// makes the caller's total check fail.
Paint Capture(XSession& x) {
  Paint paint;
  const XRectangle client = x.ClientRect(x.window());
  XImage* image =
      XGetImage(x.display(), x.window(), 0, 0, client.width, client.height, AllPlanes, ZPixmap);
  if (!image)
    return paint;
  for (int y = 0; y < client.height; ++y) {
    for (int px = 0; px < client.width; ++px) {
      // The session runs 24-bit screens, so masking to 24 bits leaves a plain 0xRRGGBB value to
      // compare with.
      const unsigned long pixel = XGetPixel(image, px, y) & 0xFFFFFF;
      ++paint.total;
      // 0xF0F0F0 is the face colour from kNotice.
      if (pixel == 0xF0F0F0)
        ++paint.face;
      // Anti-aliased glyph edges are lighter than pure black, so the 0x60 threshold counts only
      // the glyph cores.
      if (((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60) {
        ++paint.dark;
        paint.dark_left = std::min(paint.dark_left, px);
        paint.dark_right = std::max(paint.dark_right, px);
        paint.dark_top = std::min(paint.dark_top, y);
        paint.dark_bottom = std::max(paint.dark_bottom, y);
      }
    }
  }
  XDestroyImage(image);
  return paint;
}

// Asserts that at least nine tenths of the area is the face colour and that the dark pixels form
// one line of text, centred.
void ExpectFaceWithCentredText(XSession& x) {
  const XRectangle client = x.ClientRect(x.window());
  const Paint paint = Capture(x);
  ASSERT_GT(paint.total, 0);
  // Multiplying both sides keeps the 90 percent test in whole numbers.
  EXPECT_GT(paint.face * 10, paint.total * 9) << "less than 90% is the face colour";
  ASSERT_GT(paint.dark, 50) << "no text";
  // One line of text, its box centred in the client area (to a pixel or two
  // for the glyphs' side bearings).
  EXPECT_LT(paint.dark_bottom - paint.dark_top, 40);
  // The centre of the dark box may sit 2.5 pixels off horizontally and 4 off vertically, allowing
  // for side bearings and for the ascent and descent being unequal.
  EXPECT_NEAR(client.width / 2.0, (paint.dark_left + paint.dark_right) / 2.0, 2.5);
  EXPECT_NEAR(client.height / 2.0, (paint.dark_top + paint.dark_bottom) / 2.0, 4.0);
}

TEST(NoticeX11Test, PaintsTheTextCentredAndAgainAfterAResize) {
  XSession x;
  ASSERT_NO_FATAL_FAILURE(x.Start(800, 600, true));
  ASSERT_NO_FATAL_FAILURE(x.StartNotice());
  // Until the fade ends, the pixels are still blended, so sampling waits for it.
  Sleep(kFadeDone);
  ASSERT_NO_FATAL_FAILURE(ExpectFaceWithCentredText(x));

  // With a window manager running, a resize from another client may be redirected and carried out
  // late, so the loop below waits for the new width.
  XResizeWindow(x.display(), x.window(), 560, 400);
  XSync(x.display(), False);
  const Clock::time_point deadline = Clock::now() + kStartTimeout;
  while (x.ClientRect(x.window()).width != 560) {
    ASSERT_LT(Clock::now(), deadline) << "the window manager did not resize the window";
    Sleep(milliseconds(10));
  }
  // After the resize is seen, the program gets time to repaint before the pixels are sampled
  // again.
  Sleep(kSettle);
  ExpectFaceWithCentredText(x);
  // A resize alone must not close the notice.
  EXPECT_TRUE(x.notice().Running());
}

// --- Keys and mouse ---------------------------------------------------------

enum class Act { kDown, kUp, kClick };

struct Step {
  Act act;
  KeySym key;
};

struct KeyCase {
  const char* name;
  bool with_wm;
  std::vector<Step> steps;
  // A step index past the end of the steps makes the test fail with "the closing step never came".
  size_t closing_step;  // index of the step that ends the program
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name;
}

class KeyTest : public testing::TestWithParam<KeyCase> {};

// Every step before closing_step must leave the program running after kSettle, and the closing
// step must end it with exit code 0 within kExitTimeout.
TEST_P(KeyTest, ClosesOnlyAtTheClosingStep) {
  const KeyCase& c = GetParam();
  XSession x;
  ASSERT_NO_FATAL_FAILURE(x.Start(800, 600, c.with_wm));
  ASSERT_NO_FATAL_FAILURE(x.StartNotice());
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    if (step.act == Act::kClick)
      x.Click();
    else
      x.Key(step.key, step.act == Act::kDown);
    if (i == c.closing_step) {
      // On failure, the message gives the focused window and the notice window, because a key that
      // went to another window is the usual reason nothing closed.
      EXPECT_EQ(0, x.notice().WaitForExit(kExitTimeout))
          << "step " << i << " did not close it; focus on 0x" << std::hex << x.FocusedWindow()
          << ", window 0x" << x.window() << std::dec << "; " << x.notice().Stderr();
      return;
    }
    Sleep(kSettle);
    ASSERT_TRUE(x.notice().Running()) << "closed at step " << i;
  }
  FAIL() << "the closing step never came";
}

// In the cases below, a release under Alt, Alt tapped alone, F10 and a mouse click leave the
// window open. Alt+F4 closes it on the press, with or without a window manager.
const Step Down(KeySym key) {
  return {Act::kDown, key};
}
const Step Up(KeySym key) {
  return {Act::kUp, key};
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    testing::Values(
        KeyCase{"LetterPressThenRelease", true, {Down(XK_a), Up(XK_a)}, 1},
        KeyCase{"ShiftAlone", true, {Down(XK_Shift_L), Up(XK_Shift_L)}, 1},
        KeyCase{"CtrlAlone", true, {Down(XK_Control_L), Up(XK_Control_L)}, 1},
        KeyCase{"AltTapStaysOpen", true,
                {Down(XK_Alt_L), Up(XK_Alt_L), Down(XK_Return), Up(XK_Return)}, 3},
        KeyCase{"F10StaysOpen", true, {Down(XK_F10), Up(XK_F10), Down(XK_a), Up(XK_a)}, 3},
        KeyCase{"AltXClosesOnAltRelease", true,
                {Down(XK_Alt_L), Down(XK_x), Up(XK_x), Up(XK_Alt_L)}, 3},
        KeyCase{"CtrlAltLetter", true,
                {Down(XK_Control_L), Down(XK_Alt_L), Down(XK_a), Up(XK_a)}, 3},
        KeyCase{"ClickStaysOpen", true, {{Act::kClick, 0}, Down(XK_a), Up(XK_a)}, 2},
        KeyCase{"AltF4WithWindowManager", true, {Down(XK_Alt_L), Down(XK_F4)}, 1},
        KeyCase{"AltF4WithoutWindowManager", false, {Down(XK_Alt_L), Down(XK_F4)}, 1},
        KeyCase{"LetterWithoutWindowManager", false, {Down(XK_a), Up(XK_a)}, 1}),
    [](const testing::TestParamInfo<KeyCase>& param) { return param.param.name; });
// clang-format on

TEST(NoticeX11Test, HeldKeyRepeatsWithoutClosingUntilReleased) {
  XSession x;
  ASSERT_NO_FATAL_FAILURE(x.Start(800, 600, true));
  ASSERT_NO_FATAL_FAILURE(x.StartNotice());
  // Our own connection sees the repeats too, so the hold provably repeated.
  XSelectInput(x.display(), x.window(), KeyPressMask);
  x.Key(XK_a, true);
  // The session's Xvfb is started with kRepeatDelayMs as the autorepeat delay and 30 ms between
  // repeats, so three delays are long enough for several repeats.
  Sleep(milliseconds(kRepeatDelayMs * 3));
  EXPECT_TRUE(x.notice().Running());
  int presses = 0;
  while (XPending(x.display())) {
    XEvent event;
    XNextEvent(x.display(), &event);
    presses += event.type == KeyPress;
  }
  // At least three presses show that the key really repeated while the program stayed open.
  EXPECT_GE(presses, 3) << "the key did not repeat";
  x.Key(XK_a, false);
  EXPECT_EQ(0, x.notice().WaitForExit(kExitTimeout)) << x.notice().Stderr();
}

TEST(NoticeX11Test, KeyHeldBeforeTheWindowClosesItOnRelease) {
  XSession x;
  ASSERT_NO_FATAL_FAILURE(x.Start(800, 600, true));
  // The key goes down before the program exists, so the program sees only the release, and that
  // release alone must close it.
  x.Key(XK_b, true);
  ASSERT_NO_FATAL_FAILURE(x.StartNotice());
  Sleep(kSettle);
  ASSERT_TRUE(x.notice().Running());
  x.Key(XK_b, false);
  EXPECT_EQ(0, x.notice().WaitForExit(kExitTimeout)) << x.notice().Stderr();
}

// --- Failures ---------------------------------------------------------------

TEST(NoticeX11Test, NoDisplayEndsWithOneAndAMessage) {
  struct Case {
    std::string display, named;
  };
  // An empty display unsets DISPLAY, so the message must name the variable. :64999 is expected to
  // have no server, so the message must name that display.
  const Case kCases[] = {{"", "DISPLAY"}, {":64999", ":64999"}};
  for (const Case& c : kCases) {
    Child notice;
    ASSERT_TRUE(notice.Start(NoticeCommand(), c.display));
    EXPECT_EQ(1, notice.WaitForExit(kExitTimeout)) << c.display;
    const std::string message = notice.Stderr();
    EXPECT_NE(std::string::npos, message.find(c.named)) << message;
    // The error must be exactly one line on stderr.
    EXPECT_EQ(1, std::count(message.begin(), message.end(), '\n')) << message;
  }
}

TEST(NoticeX11Test, NoFontEndsWithOneAndAMessage) {
  // A fontconfig configuration that names no font folder at all.
  const std::string config = testing::TempDir() + "install-notice-no-fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  XSession x;
  ASSERT_NO_FATAL_FAILURE(x.Start(800, 600, false));
  // The child inherits the environment at fork, so FONTCONFIG_FILE is set only around the start,
  // which leaves the test process unchanged afterwards.
  setenv("FONTCONFIG_FILE", config.c_str(), 1);
  const bool started = x.notice().Start(NoticeCommand(), x.name());
  unsetenv("FONTCONFIG_FILE");
  ASSERT_TRUE(started);
  EXPECT_EQ(1, x.notice().WaitForExit(kExitTimeout));
  std::remove(config.c_str());
  const std::string message = x.notice().Stderr();
  EXPECT_NE(std::string::npos, message.find("font")) << message;
  EXPECT_EQ(1, std::count(message.begin(), message.end(), '\n')) << message;
  // A font failure must be reported before any notice window is created.
  EXPECT_EQ(None, x.FindNotice(DefaultRootWindow(x.display())));
}

TEST(NoticeX11Test, LostConnectionEndsWithOne) {
  XSession x;
  ASSERT_NO_FATAL_FAILURE(x.Start(800, 600, false));
  ASSERT_NO_FATAL_FAILURE(x.StartNotice());
  // Killing the X server outright makes the program lose its connection while its window is up.
  // The test's own connection survives through the handlers that XSession installs.
  kill(x.server().pid(), SIGKILL);
  EXPECT_EQ(1, x.notice().WaitForExit(kExitTimeout)) << x.notice().Stderr();
  const std::string message = x.notice().Stderr();
  EXPECT_NE(std::string::npos, message.find("lost the connection")) << message;
}

}  // namespace
}  // namespace install_notice
