#pragma once
// Input: keyboard and mouse polled by the frame step at most every 15 ms and reduced to three words
// of InputButton bits that every wait tests: held at the last poll, newly pressed at it, and pressed
// or auto-repeated at it. The mouse position is kept in client pixels; with relative mouse (-I) the
// poll moves it by the device's motion instead of the frame step copying the pointer.

#include <cstdint>

#include "platform/window.h"

enum InputButton : uint32_t {
  kInputUp = 0x1,
  kInputDown = 0x2,
  kInputLeft = 0x4,
  kInputRight = 0x8,
  kInputDecide = 0x10,
  kInputCancel = 0x20,
  kInputNum1 = 0x40,
  kInputNum3 = 0x80,
  kInputChar = 0x200,  // a typed character since the last poll (held word only)
  kInputF1 = 0x400,
  kInputF2 = 0x800,
  kInputF3 = 0x1000,
  kInputF4 = 0x2000,
  kInputMouseLeft = 0x4000,
  kInputMouseRight = 0x8000,
  kInputShiftL = 0x10000,
  kInputShiftR = 0x20000,
  kInputCtrlL = 0x40000,
  kInputCtrlR = 0x80000,
  kInputQuit = 0x10000000,
};

// Masks the rest of the program tests.
constexpr uint32_t kInputAccept = 0xC030;      // Decide, Cancel, either mouse button
constexpr uint32_t kInputDecideMask = 0x4010;  // Decide or MouseLeft
constexpr uint32_t kInputCancelMask = 0x8020;  // Cancel or MouseRight
constexpr uint32_t kInputSkipMask = 0x38000;   // MouseRight, ShiftL, ShiftR held
constexpr uint32_t kInputCtrlMask = 0xC0000;   // either Ctrl

struct KeyMap {
  uint32_t keyCode;  // key code (position in the key state)
  uint32_t bits;     // InputButton bits
};

struct InputConfig {
  platform::InstanceHandle instance = nullptr;
  platform::WindowHandle window = nullptr;
  const KeyMap* extraKeyMap = nullptr;  // ends at the first row whose bits are 0
  uint32_t relativeMouse = 0;
  uint32_t screenWidth = 640;
  uint32_t screenHeight = 480;
  uint16_t repeatDelay = 30;  // polls
};

// The two Ctrl rows the application passes as its extra key map.
extern const KeyMap kCtrlKeyMap[3];

extern uint32_t g_inputHeld;
extern uint32_t g_inputPressed;
extern uint32_t g_inputTrigger;
extern int16_t g_mouseX;
extern int16_t g_mouseY;
extern uint16_t g_mouseMoved;

// Returns 1, or 0 after an error box.
int Input_Init(const InputConfig* config);
uint32_t Input_Poll();
void Input_Reacquire();
void Input_Reset();
void Input_OnChar(uint8_t character, uint32_t keyData);
void Input_SetMousePos(int16_t x, int16_t y);
int Input_IsKeyDown(uint8_t keyCode);
void Input_AutoRepeat();
