#ifndef INSTALL_NOTICE_SYSTEM_KEY_RULE_H_
#define INSTALL_NOTICE_SYSTEM_KEY_RULE_H_

namespace install_notice {

/// Keys the system-key rule tells apart.
enum class NoticeKey { kAlt, kCtrl, kF4, kF10, kOther };

/// Modifiers held just before a key event, the key's own included.
struct HeldModifiers {
  bool alt;
  bool ctrl;
};

/// Which key events close the notice, for window systems that do not tell
/// system keys apart the way Windows does. On Windows a release of F10, of
/// an Alt tap, or of a key let go under Alt (without Ctrl) arrives as a
/// system key, which the notice leaves alone; every other release closes it,
/// and so does Alt+F4, the system's close command.
class SystemKeyRule {
 public:
  /// A key went down: true for Alt+F4 with Ctrl not held, the close command.
  bool ClosesOnPress(NoticeKey key, HeldModifiers held);
  /// A key came up: true unless Windows would report the release as a system key.
  bool ClosesOnRelease(NoticeKey key, HeldModifiers held);

 private:
  bool alt_alone_ = false;  ///< Alt went down and no other key has since.
};

}  // namespace install_notice

#endif  // INSTALL_NOTICE_SYSTEM_KEY_RULE_H_
