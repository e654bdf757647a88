#include "system_key_rule.h"

namespace install_notice {

bool SystemKeyRule::ClosesOnPress(NoticeKey key, HeldModifiers held) {
  if (key == NoticeKey::kAlt) {
    // A repeat of a held Alt, or the second Alt key, starts no new tap.
    if (!held.alt)
      alt_alone_ = true;
    return false;
  }
  alt_alone_ = false;
  return key == NoticeKey::kF4 && held.alt && !held.ctrl;
}

bool SystemKeyRule::ClosesOnRelease(NoticeKey key, HeldModifiers held) {
  const bool alt_tap = alt_alone_;
  if (key == NoticeKey::kAlt)
    alt_alone_ = false;
  // Ctrl's own release leaves Ctrl up, as the key state is judged after it.
  const bool ctrl = held.ctrl && key != NoticeKey::kCtrl;
  if (key == NoticeKey::kF10)
    return false;
  if (held.alt && ctrl)
    return true;
  if (key == NoticeKey::kAlt)
    return !alt_tap;
  return !held.alt;
}

}  // namespace install_notice
