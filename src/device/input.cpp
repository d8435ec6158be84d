/*
 * Turns raw keyboard and mouse state into bit words that last from one poll to the next. A poll
 * maps keys to held bits, adds mouse buttons, optionally moves the pointer, then derives edges and
 * repeats against the previous poll. Input_Init supplies the screen size, repeat delay and extra
 * map, so it comes before polling. A failed device read ends the poll early with the words
 * cleared.
 */
#include "device/input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

namespace dik = platform::dik;

uint32_t g_inputHeld = 0;
uint32_t g_inputPressed = 0;
uint32_t g_inputTrigger = 0;
int16_t g_mouseX = 0;
int16_t g_mouseY = 0;
uint16_t g_mouseMoved = 0;

// The all-zero row is the terminator at which Input_Poll stops walking an extra map.
const KeyMap kCtrlKeyMap[3] = {{dik::kLControl, kInputCtrlL}, {dik::kRControl, kInputCtrlR}, {0, 0}};

namespace {

// The fixed key map, in its order.
constexpr KeyMap kKeyMap[] = {
    {dik::kUp, kInputUp},         {dik::kDown, kInputDown},      {dik::kLeft, kInputLeft},
    {dik::kRight, kInputRight},   {dik::kNumpad8, kInputUp},     {dik::kNumpad2, kInputDown},
    {dik::kNumpad4, kInputLeft},  {dik::kNumpad6, kInputRight},  {dik::kNumpadEnter, kInputDecide},
    {dik::kReturn, kInputDecide}, {dik::kEscape, kInputCancel},  {dik::kNumpad0, kInputCancel},
    {dik::kNumpad1, kInputNum1},  {dik::kNumpad3, kInputNum3},   {dik::kNumpad7, kInputShiftL},
    {dik::kLShift, kInputShiftL}, {dik::kNumpad9, kInputShiftR}, {dik::kRShift, kInputShiftR},
    {dik::kF12, kInputQuit},      {dik::kF1, kInputF1},          {dik::kF2, kInputF2},
    {dik::kF3, kInputF3},         {dik::kF4, kInputF4},
};
static_assert(sizeof kKeyMap / sizeof kKeyMap[0] == 23);

struct InputState {
  uint32_t previousHeld = 0;
  // Indexed by bit of the held word, not by key, so two keys mapped to one bit share a count.
  uint8_t repeatCounters[32] = {};
  uint32_t pollCounter = 0;
  uint8_t keyState[256] = {};
  platform::MouseState mouse;
  int16_t lastX = 0;
  int16_t lastY = 0;
  uint32_t charFlag = 0;
  uint32_t width = 640;
  uint32_t height = 480;
  uint16_t repeatDelay = 30;
  uint32_t relative = 0;
  const KeyMap* extraMap = nullptr;
};

InputState g_input;

// With previousHeld cleared too, a key still down at the next good read counts as newly pressed.
void ClearWords() {
  g_inputHeld = g_inputPressed = g_inputTrigger = 0;
  g_input.previousHeld = 0;
  g_input.charFlag = 0;
}

// A failed read reports no input for this poll; a lost device is taken again first.
uint32_t FailedRead(platform::InputStatus status) {
  if (status == platform::InputStatus::kInputLost) Input_Reacquire();
  ClearWords();
  return 0;
}

// Texts for a failed set-up, by result.
std::string InitFailureText(uint32_t result) {
  switch (result) {
    case 0x8007047E:
      return "DirectInput のバージョンが古い可能性があります。";
    case 0x80070481:
      return "DirectInput はベータバージョンです。";
    case 0x8007000E:
      return "メモリ不足です。";
    case 0x80070057:
      return "パラメータが不正です。";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "%X", result);
      return std::string("エラーコード：") + text;
    }
  }
}

}  // namespace

int Input_Init(const InputConfig* config) {
  // The devices exist with the window; what can go wrong is being handed no window to read for.
  if (!config || !platform::IsWindow(config->window)) {
    platform::ShowMessageBox(nullptr, platform::Utf8ToCp932(InitFailureText(0x80070057)),
                             "DirectInput Initialize", platform::kMbOk);
    return 0;
  }
  g_input = InputState{};
  g_input.width = config->screenWidth;
  g_input.height = config->screenHeight;
  g_input.repeatDelay = config->repeatDelay;
  g_input.relative = config->relativeMouse;
  g_input.extraMap = config->extraKeyMap;
  platform::AcquireInput();
  g_input.lastX = g_input.lastY = 0;
  return 1;
}

uint32_t Input_Poll() {
  g_inputHeld = 0;
  platform::InputStatus status = platform::ReadKeyboardState(g_input.keyState);
  if (status != platform::InputStatus::kOk) return FailedRead(status);
  // Rows are ORed, so Up and Numpad8 feed one bit, and pressing one while the other is down makes
  // no new edge.
  for (const KeyMap& row : kKeyMap)
    if (g_input.keyState[row.keyCode & 0xFF] & 0x80) g_inputHeld |= row.bits;
  if (g_input.extraMap)
    for (const KeyMap* row = g_input.extraMap; row->bits != 0; ++row)
      if (g_input.keyState[row->keyCode & 0xFF] & 0x80) g_inputHeld |= row->bits;

  status = platform::ReadMouseState(&g_input.mouse);
  if (status != platform::InputStatus::kOk) return FailedRead(status);
  int32_t width = static_cast<int32_t>(g_input.width), height = static_cast<int32_t>(g_input.height);
  // Tests the position from before this poll's relative motion; buttons are ignored while it lies
  // outside the screen.
  if (g_mouseX >= 0 && g_mouseX <= width - 1 && g_mouseY >= 0 && g_mouseY <= height - 1) {
    if (g_input.mouse.buttons[0] & 0x80) g_inputHeld |= kInputMouseLeft;
    if (g_input.mouse.buttons[1] & 0x80) g_inputHeld |= kInputMouseRight;
  }
  if (g_input.relative) {
    int32_t dx = g_input.mouse.dx, dy = g_input.mouse.dy;
    // Motion beyond 4 counts is doubled: 4 stays 4, 5 becomes 10.
    if (dx > 4 || dx < -4) dx *= 2;
    if (dy > 4 || dy < -4) dy *= 2;
    // The inner max keeps the upper bound from falling below 0 when the width is 0, since
    // std::clamp needs ordered bounds.
    int32_t x = std::clamp<int32_t>(g_mouseX + dx, 0, std::max(0, width - 1));
    int32_t y = std::clamp<int32_t>(g_mouseY + dy, 0, std::max(0, height - 1));
    Input_SetMousePos(static_cast<int16_t>(x), static_cast<int16_t>(y));
  }
  // Moves made through Input_SetMousePos between polls count as well, since the comparison is with
  // the position the last completed poll stored.
  g_mouseMoved = g_mouseX != g_input.lastX || g_mouseY != g_input.lastY;
  g_input.lastX = g_mouseX;
  g_input.lastY = g_mouseY;

  // Keeps bits that changed and are now set: previous 0x11 and held 0x12 differ in 0x3, which
  // leaves 0x2.
  g_inputPressed = (g_input.previousHeld ^ g_inputHeld) & g_inputHeld;
  g_input.previousHeld = g_inputHeld;
  // Must precede the OR below, because it overwrites g_inputTrigger and would wipe out the new
  // presses.
  Input_AutoRepeat();
  g_inputTrigger |= g_inputPressed;
  // Char joins the held word only after the edges were taken, so it is never pressed or repeated.
  if (g_input.charFlag) {
    g_inputHeld |= kInputChar;
    g_input.charFlag = 0;
  }
  return g_inputHeld;
}

void Input_Reacquire() {
  platform::AcquireInput();
}

void Input_Reset() {
  ClearWords();
  std::memset(g_input.keyState, 0, sizeof g_input.keyState);
}

// Several characters between two polls merge into one flag, and a failed read discards it.
void Input_OnChar(uint8_t, uint32_t) {
  g_input.charFlag = 1;
}

void Input_SetMousePos(int16_t x, int16_t y) {
  g_mouseX = x;
  g_mouseY = y;
}

int Input_IsKeyDown(uint8_t keyCode) {
  return (g_input.keyState[keyCode] & 0x80) ? 1 : 0;
}

void Input_AutoRepeat() {
  uint32_t repeating = 0;
  for (int bit = 0; bit < 32; ++bit) {
    uint8_t& counter = g_input.repeatCounters[bit];
    if (!(g_inputHeld & (1u << bit))) {
      counter = 0;
      continue;
    }
    if (counter < g_input.repeatDelay) ++counter;
    // With a delay of 30, a bit qualifies from its 30th held poll in a row, then fires on every
    // fourth poll. The shared poll counter makes all qualifying bits fire together.
    if (counter >= g_input.repeatDelay && g_input.pollCounter % 4 == 0) repeating |= 1u << bit;
  }
  ++g_input.pollCounter;
  g_inputTrigger = repeating;
}
