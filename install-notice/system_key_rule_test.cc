/*
 * A table check of SystemKeyRule: each case replays a short run of key events into a new rule and
 * compares only the verdict of the last event. Each event carries the Alt and Ctrl state held just
 * before it, the key's own state included, so a release of Alt is written with alt set. Example,
 * "Alt tap": the press sees Alt up and starts a tap. The release reads that tap and returns false,
 * so the window stays open.
 */
#include "system_key_rule.h"

#include <gtest/gtest.h>

#include <vector>

namespace install_notice {
namespace {

// One key event of a sequence: which key, up or down, and the modifiers held
// just before it.
struct KeyEvent {
  // True for a press, false for a release.
  bool down;
  NoticeKey key;
  // These two flags become the HeldModifiers passed to the rule.
  bool alt;
  bool ctrl;
};

// The defaults mean that no modifier is held, which is what a plain key needs.
constexpr KeyEvent Down(NoticeKey key, bool alt = false, bool ctrl = false) {
  return {true, key, alt, ctrl};
}
constexpr KeyEvent Up(NoticeKey key, bool alt = false, bool ctrl = false) {
  return {false, key, alt, ctrl};
}

TEST(SystemKeyRuleTest, WhetherTheLastEventOfEachSequenceCloses) {
  using K = NoticeKey;
  struct Case {
    const char* name;
    std::vector<KeyEvent> events;
    bool closes;
  };
  // clang-format off
  const Case kCases[] = {
      {"letter released", {Down(K::kOther), Up(K::kOther)}, true},
      {"letter pressed", {Down(K::kOther)}, false},
      {"key down before the window", {Up(K::kOther)}, true},
      {"Alt down before the window", {Up(K::kAlt, true)}, true},
      {"Alt tap", {Down(K::kAlt), Up(K::kAlt, true)}, false},
      {"Alt tap with repeats", {Down(K::kAlt), Down(K::kAlt, true), Up(K::kAlt, true)},
       false},
      {"Alt+X, X up", {Down(K::kAlt), Down(K::kOther, true), Up(K::kOther, true)}, false},
      {"Alt+X, Alt up",
       {Down(K::kAlt), Down(K::kOther, true), Up(K::kOther, true), Up(K::kAlt, true)},
       true},
      {"Alt+Shift, Alt up", {Down(K::kAlt), Down(K::kOther, true), Up(K::kAlt, true)}, true},
      {"Alt repeat after X", {Down(K::kAlt), Down(K::kOther, true), Down(K::kAlt, true),
                              Up(K::kAlt, true)},
       true},
      {"second Alt tap after Alt+X",
       {Down(K::kAlt), Down(K::kOther, true), Up(K::kAlt, true), Down(K::kAlt), Up(K::kAlt, true)},
       false},
      {"Ctrl up under Alt", {Down(K::kAlt), Down(K::kCtrl, true), Up(K::kCtrl, true, true)},
       false},
      {"Alt up after Ctrl went down under it",
       {Down(K::kAlt), Down(K::kCtrl, true), Up(K::kCtrl, true, true), Up(K::kAlt, true)},
       true},
      {"F10", {Down(K::kF10), Up(K::kF10)}, false},
      {"F10 under Ctrl+Alt", {Down(K::kF10, true, true), Up(K::kF10, true, true)}, false},
      {"letter under Ctrl+Alt", {Down(K::kOther, true, true), Up(K::kOther, true, true)},
       true},
      {"Alt up under Ctrl", {Down(K::kAlt, false, true), Up(K::kAlt, true, true)}, true},
      {"Ctrl up alone", {Down(K::kCtrl), Up(K::kCtrl, false, true)}, true},
      {"F4 up alone", {Down(K::kF4), Up(K::kF4)}, true},
      {"Alt+F4 down", {Down(K::kAlt), Down(K::kF4, true)}, true},
      {"Ctrl+Alt+F4 down", {Down(K::kF4, true, true)}, false},
  };
  // clang-format on
  for (const Case& c : kCases) {
    // Each case gets a new rule, so Alt-tap state from one case cannot carry into the next.
    SystemKeyRule rule;
    bool closes = false;
    for (const KeyEvent& e : c.events) {
      const HeldModifiers held = {e.alt, e.ctrl};
      // The verdict is overwritten at each event, so only the last one is compared. Earlier events
      // serve only to build up the rule's state.
      closes = e.down ? rule.ClosesOnPress(e.key, held) : rule.ClosesOnRelease(e.key, held);
    }
    EXPECT_EQ(c.closes, closes) << c.name;
  }
}

}  // namespace
}  // namespace install_notice
