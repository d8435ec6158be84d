/*
 * Keeps one mutex-guarded record of key and mouse state, which the input_feed functions write and
 * the Read functions poll. Focus and acquisition are separate flags: losing the focus clears both
 * devices and drops acquisition, while regaining it restores only the focus flag. A reader
 * therefore keeps getting kInputLost until it calls AcquireInput with the focus present.
 * VirtualKeyOf stands apart from this state and translates key codes by table and arithmetic.
 */
#include "platform/input.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/backend.h"

namespace platform {
namespace {

// `acquired` implies `focused`: losing the focus drops both, and AcquireInput refuses without it.
struct Devices {
  std::mutex mutex;
  uint8_t keys[256] = {};
  MouseState mouse;
  bool focused = true;
  bool acquired = true;
};

Devices& D() {
  static Devices devices;
  return devices;
}

// The caller must hold the mutex; std::mutex is not recursive, so locking again here would
// deadlock.
void ClearLocked(Devices& d) {
  std::memset(d.keys, 0, sizeof d.keys);
  d.mouse = MouseState{};
}

}  // namespace

InputStatus ReadKeyboardState(uint8_t state[256]) {
  Devices& d = D();
  std::lock_guard lock(d.mutex);
  if (!d.acquired) {
    std::memset(state, 0, 256);
    return InputStatus::kInputLost;
  }
  std::memcpy(state, d.keys, 256);
  return InputStatus::kOk;
}

InputStatus ReadMouseState(MouseState* state) {
  Devices& d = D();
  std::lock_guard lock(d.mutex);
  if (!d.acquired) {
    *state = MouseState{};
    return InputStatus::kInputLost;
  }
  *state = d.mouse;
  // Motion is consumed by the read, buttons are not: dx of 3 and then 4 reads as 7, and the next
  // read gives 0.
  d.mouse.dx = d.mouse.dy = d.mouse.wheel = 0;
  return InputStatus::kOk;
}

InputStatus AcquireInput() {
  Devices& d = D();
  std::lock_guard lock(d.mutex);
  if (!d.focused) return InputStatus::kNotAcquired;
  d.acquired = true;
  return InputStatus::kOk;
}

namespace input_feed {

void SetKey(uint8_t code, bool down) {
  Devices& d = D();
  std::lock_guard lock(d.mutex);
  // Releases pass without the focus, presses do not, so no key can become held while another
  // window is in front.
  if (!d.focused && down) return;
  d.keys[code] = down ? 0x80 : 0;
}

void SetButton(int button, bool down) {
  Devices& d = D();
  std::lock_guard lock(d.mutex);
  if (button < 0 || button > 3 || (!d.focused && down)) return;
  d.mouse.buttons[button] = down ? 0x80 : 0;
}

void AddMotion(int32_t dx, int32_t dy) {
  Devices& d = D();
  std::lock_guard lock(d.mutex);
  if (!d.focused) return;
  d.mouse.dx += dx;
  d.mouse.dy += dy;
}

void AddWheel(int32_t delta) {
  Devices& d = D();
  std::lock_guard lock(d.mutex);
  if (d.focused) d.mouse.wheel += delta;
}

void SetFocus(bool focused) {
  Devices& d = D();
  std::lock_guard lock(d.mutex);
  if (!focused) {
    // Whatever was held when another window came to the front is released as far as we know.
    ClearLocked(d);
    d.acquired = false;
  }
  d.focused = focused;
}

bool HasFocus() {
  Devices& d = D();
  std::lock_guard lock(d.mutex);
  return d.focused;
}

void Reset() {
  Devices& d = D();
  std::lock_guard lock(d.mutex);
  ClearLocked(d);
  d.focused = true;
  d.acquired = true;
}

}  // namespace input_feed

uint16_t VirtualKeyOf(uint8_t dik) {
  static const struct {
    uint8_t dik;
    uint16_t vk;
  } kTable[] = {
      {dik::kEscape, kVkEscape},
      {dik::kBack, kVkBack},
      {dik::kTab, kVkTab},
      {dik::kReturn, kVkReturn},
      {dik::kNumpadEnter, kVkReturn},
      {dik::kLControl, kVkControl},
      {dik::kRControl, kVkControl},
      {dik::kLShift, kVkShift},
      {dik::kRShift, kVkShift},
      {dik::kLMenu, kVkMenu},
      {dik::kRMenu, kVkMenu},
      {dik::kSpace, kVkSpace},
      {dik::kUp, kVkUp},
      {dik::kDown, kVkDown},
      {dik::kLeft, kVkLeft},
      {dik::kRight, kVkRight},
      {dik::kF11, kVkF1 + 10},
      {dik::kF12, kVkF12},
      {dik::kHome, 0x24},
      {dik::kEnd, 0x23},
      {dik::kPrior, 0x21},
      {dik::kNext, 0x22},
      {dik::kInsert, 0x2D},
      {dik::kDelete, 0x2E},
      {dik::kNumpad0, 0x60},
      {dik::kNumpad1, 0x61},
      {dik::kNumpad2, 0x62},
      {dik::kNumpad3, 0x63},
      {dik::kNumpad4, 0x64},
      {dik::kNumpad5, 0x65},
      {dik::kNumpad6, 0x66},
      {dik::kNumpad7, 0x67},
      {dik::kNumpad8, 0x68},
      {dik::kNumpad9, 0x69},
  };
  for (const auto& row : kTable)
    if (row.dik == dik) return row.vk;
  // F1 to F10 are contiguous: kF5 is 0x3F, 4 past kF1, and gives kVkF1 + 4. F11 and F12 lie
  // elsewhere and need table rows.
  if (dik >= dik::kF1 && dik <= dik::kF10) return static_cast<uint16_t>(kVkF1 + (dik - dik::kF1));
  if (dik >= dik::k1 && dik <= dik::k0)
    return dik == dik::k0 ? '0' : static_cast<uint16_t>('1' + dik - dik::k1);
  // Indexed by distance from kQ, with zeros filling the codes between the letter rows: kA is 0x1E
  // - 0x10 = 14, past ten letters and four zeros. A zero entry falls through to the final return.
  static const char kLetters[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
  if (dik >= dik::kQ && dik < dik::kQ + sizeof kLetters - 1 && kLetters[dik - dik::kQ])
    return static_cast<uint16_t>(kLetters[dik - dik::kQ]);
  return 0;
}

}  // namespace platform
