#pragma once
// Keyboard and mouse as polled devices: a 256-entry key state indexed by DirectInput-style key codes
// (bit 7 = down) and a mouse state with the relative motion summed since the last read. The state
// belongs to the main window; clicks that start on the menu bar or a modal never reach it, and
// losing the focus clears it and makes the next read report lost input until reacquired.

#include <cstdint>

namespace platform {

// Key codes (the positions in the key state).
namespace dik {
enum : uint8_t {
  kEscape = 0x01,
  k1 = 0x02,  // 1..9 follow, then 0 at 0x0B
  k0 = 0x0B,
  kMinus = 0x0C,
  kEquals = 0x0D,
  kBack = 0x0E,
  kTab = 0x0F,
  kQ = 0x10,
  kW = 0x11,
  kE = 0x12,
  kR = 0x13,
  kT = 0x14,
  kY = 0x15,
  kU = 0x16,
  kI = 0x17,
  kO = 0x18,
  kP = 0x19,
  kReturn = 0x1C,
  kLControl = 0x1D,
  kA = 0x1E,
  kS = 0x1F,
  kD = 0x20,
  kF = 0x21,
  kG = 0x22,
  kH = 0x23,
  kJ = 0x24,
  kK = 0x25,
  kL = 0x26,
  kLShift = 0x2A,
  kZ = 0x2C,
  kX = 0x2D,
  kC = 0x2E,
  kV = 0x2F,
  kB = 0x30,
  kN = 0x31,
  kM = 0x32,
  kRShift = 0x36,
  kLMenu = 0x38,
  kSpace = 0x39,
  kF1 = 0x3B,
  kF2 = 0x3C,
  kF3 = 0x3D,
  kF4 = 0x3E,
  kF5 = 0x3F,
  kF6 = 0x40,
  kF7 = 0x41,
  kF8 = 0x42,
  kF9 = 0x43,
  kF10 = 0x44,
  kNumpad7 = 0x47,
  kNumpad8 = 0x48,
  kNumpad9 = 0x49,
  kNumpad4 = 0x4B,
  kNumpad5 = 0x4C,
  kNumpad6 = 0x4D,
  kNumpad1 = 0x4F,
  kNumpad2 = 0x50,
  kNumpad3 = 0x51,
  kNumpad0 = 0x52,
  kF11 = 0x57,
  kF12 = 0x58,
  kNumpadEnter = 0x9C,
  kRControl = 0x9D,
  kRMenu = 0xB8,
  kHome = 0xC7,
  kUp = 0xC8,
  kPrior = 0xC9,
  kLeft = 0xCB,
  kRight = 0xCD,
  kEnd = 0xCF,
  kDown = 0xD0,
  kNext = 0xD1,
  kInsert = 0xD2,
  kDelete = 0xD3,
};
}  // namespace dik

enum class InputStatus { kOk, kInputLost, kNotAcquired };

struct MouseState {
  int32_t dx = 0;
  int32_t dy = 0;
  int32_t wheel = 0;
  uint8_t buttons[4] = {};  // bit 7 = down
};

// Fills `state` with the key state of this moment. While the input is lost every read reports
// kInputLost (and an all-up state) until AcquireInput succeeds.
InputStatus ReadKeyboardState(uint8_t state[256]);
// Takes the motion summed since the last read and the buttons.
InputStatus ReadMouseState(MouseState* state);
// Takes the devices again; fails (kNotAcquired) while the window has no focus.
InputStatus AcquireInput();

// Fed by the backends.
namespace input_feed {
void SetKey(uint8_t code, bool down);
void SetButton(int button, bool down);
void AddMotion(int32_t dx, int32_t dy);
void AddWheel(int32_t delta);
void SetFocus(bool focused);
bool HasFocus();
void Reset();  // everything up, focused, not lost (for a fresh backend)
}  // namespace input_feed

}  // namespace platform
