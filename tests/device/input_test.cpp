/*
 * Drives the input module through a headless platform session and checks what each poll reports.
 * The session plays keys, buttons, motion and focus; Input_Poll turns them into the returned held
 * word and refreshes the globals for new presses, repeating triggers and the mouse. Those globals
 * outlive a test, so the fixture initialises the module, homes the mouse and polls once before
 * each test body. An event shows up only at the next poll, which is why the tests alternate
 * between session calls and polls.
 */
#include "device/input.h"

#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/input.h"
#include "platform/text_encoding.h"

namespace {

namespace dik = platform::dik;

platform::LResult Plain(platform::WindowHandle w, uint32_t m, platform::WParam wp, platform::LParam lp) {
  return platform::DefWindowProcedure(w, m, wp, lp);
}

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::WindowClassDesc desc;
    desc.className = "INPUT";
    desc.procedure = Plain;
    platform::RegisterWindowClass(desc);
    window_ = platform::CreateWindowEx(0, "INPUT", "", platform::kWsVisible, 0, 0, 800, 600, nullptr, nullptr,
                                       nullptr, nullptr);
    Init(0);
  }
  void TearDown() override {
    platform::DestroyWindow(window_);
    platform::UnregisterWindowClass("INPUT");
  }
  // Also called from a test body to switch to relative mouse motion. The position goes back to (0,
  // 0) and one poll is used up, which matters to tests that count polls.
  void Init(uint32_t relative) {
    InputConfig config;
    config.window = window_;
    config.extraKeyMap = kCtrlKeyMap;
    config.relativeMouse = relative;
    config.screenWidth = 800;
    config.screenHeight = 600;
    // The repeat test's expected poll numbers are derived from this delay of 15.
    config.repeatDelay = 15;
    ASSERT_EQ(Input_Init(&config), 1);
    Input_SetMousePos(0, 0);
    Input_Poll();  // settle the edges of the previous test
  }
  platform::headless::Session session_;
  platform::WindowHandle window_ = nullptr;
};

TEST_F(Input, KeysGiveTheirBitsInTheHeldWord) {
  struct Case {
    std::vector<uint8_t> keys;
    uint32_t held;
  } cases[] = {
      {{dik::kUp}, kInputUp},
      {{dik::kNumpad8, dik::kNumpad6}, kInputUp | kInputRight},
      {{dik::kReturn, dik::kNumpadEnter}, kInputDecide},
      {{dik::kEscape}, kInputCancel},
      {{dik::kNumpad0}, kInputCancel},
      {{dik::kNumpad1, dik::kNumpad3}, kInputNum1 | kInputNum3},
      {{dik::kNumpad7, dik::kRShift}, kInputShiftL | kInputShiftR},
      {{dik::kLControl, dik::kRControl}, kInputCtrlL | kInputCtrlR},
      {{dik::kF1, dik::kF2, dik::kF3, dik::kF4}, kInputF1 | kInputF2 | kInputF3 | kInputF4},
      {{dik::kF12}, kInputQuit},
      {{dik::kSpace, dik::kA}, 0},  // no bits, but readable one by one
  };
  // The keys of a row go down together, so two keys that share a bit must still give it once. The
  // poll after the release has to return 0, or the bits would leak into the next row.
  for (const Case& c : cases) {
    for (uint8_t k : c.keys) session_.KeyDown(k);
    EXPECT_EQ(Input_Poll(), c.held);
    for (uint8_t k : c.keys) EXPECT_EQ(Input_IsKeyDown(k), 1);
    for (uint8_t k : c.keys) session_.KeyUp(k);
    EXPECT_EQ(Input_Poll(), 0u);
  }
}

TEST_F(Input, ReleasingOneOfTwoKeysKeepsTheBitWithoutANewPress) {
  session_.KeyDown(dik::kReturn);
  Input_Poll();
  EXPECT_EQ(g_inputPressed, kInputDecide);
  // The second key maps to a bit that is already held, so the word does not change and no press is
  // reported.
  session_.KeyDown(dik::kNumpadEnter);
  Input_Poll();
  EXPECT_EQ(g_inputPressed, 0u);
  session_.KeyUp(dik::kReturn);
  EXPECT_EQ(Input_Poll(), kInputDecide);
  EXPECT_EQ(g_inputPressed, 0u);
}

TEST_F(Input, HeldKeyRepeatsAfterTheDelayOnEveryFourthPoll) {
  // Right after Init the poll counter is 1 (SetUp polled once): the press at counter 1, the delay
  // reached at the 15th held poll (counter 15), the first multiple of 4 after that is counter 16.
  session_.KeyDown(dik::kDown);
  std::vector<int> triggered;
  // 28 polls cover the first press and four repeats, enough to show both the long first wait and
  // the steady gap of 4.
  for (int poll = 1; poll <= 28; ++poll) {
    Input_Poll();
    if (g_inputTrigger & kInputDown) triggered.push_back(poll);
  }
  EXPECT_EQ(triggered, (std::vector<int>{1, 16, 20, 24, 28}));
}

TEST_F(Input, MouseButtonsCountOnlyInsideThePicture) {
  session_.PointerTo(100, 100);
  // The session's pointer and the module's mouse position are set separately: the first decides
  // where a click lands, the second is what the poll compares with the picture.
  Input_SetMousePos(100, 100);
  session_.Button(0, true);
  EXPECT_EQ(Input_Poll(), kInputMouseLeft);
  // The button stays down here; only the position changes. Valid x runs from 0 to 799, so 800
  // drops the bit.
  Input_SetMousePos(800, 100);  // one past the right edge
  EXPECT_EQ(Input_Poll(), 0u);
  session_.Button(0, false);
  Input_Poll();

  // A click that starts on the menu bar never reaches the picture, even once the pointer is back.
  session_.PointerTo(100, -5);
  session_.Button(1, true);
  session_.PointerTo(100, 100);
  Input_SetMousePos(100, 100);
  EXPECT_EQ(Input_Poll(), 0u);
  session_.Button(1, false);
}

TEST_F(Input, RelativeMouseDoublesFastMotionAndStaysOnTheScreen) {
  Init(1);
  Input_SetMousePos(400, 300);
  struct Case {
    int dx, dy;
    int16_t x, y;
  } cases[] = {{3, -3, 403, 297}, {5, -5, 413, 287},      {4, 0, 417, 287},
               {-6, 2, 405, 289}, {5000, 5000, 799, 599}, {-5000, -5000, 0, 0}};
  // The rows build on each other, starting from (400, 300). Each axis is doubled on its own once
  // its motion exceeds 4: 5 moves x from 403 to 413, 4 moves it only to 417, and (-6, 2) gives 417
  // - 12 = 405 and 287 + 2 = 289. The two large motions stop at the last pixel, (799, 599), and at
  // (0, 0).
  for (const Case& c : cases) {
    session_.MoveRelative(c.dx, c.dy);
    Input_Poll();
    EXPECT_EQ(g_mouseX, c.x) << c.dx;
    EXPECT_EQ(g_mouseY, c.y) << c.dy;
    EXPECT_EQ(g_mouseMoved, 1);
  }
  // A poll without motion clears the moved flag, although the position stays.
  Input_Poll();
  EXPECT_EQ(g_mouseMoved, 0);
}

TEST_F(Input, ATypedCharacterSetsCharForOnePollOnly) {
  // The character bit appears only in the word that Input_Poll returns. It never counts as a press
  // or a trigger, and the next poll drops it.
  Input_OnChar('a', 0);
  EXPECT_EQ(Input_Poll(), kInputChar);
  EXPECT_EQ(g_inputPressed, 0u);
  EXPECT_EQ(g_inputTrigger, 0u);
  EXPECT_EQ(Input_Poll(), 0u);
}

TEST_F(Input, LostInputReportsNothingUntilReacquired) {
  session_.KeyDown(dik::kSpace);
  session_.KeyDown(dik::kEscape);
  Input_Poll();
  ASSERT_EQ(Input_IsKeyDown(dik::kSpace), 1);
  session_.Focus(false);
  // Both keys are still down in the session, yet losing the focus empties the held word, the edge
  // words and the state of single keys.
  EXPECT_EQ(Input_Poll(), 0u);
  EXPECT_EQ(g_inputPressed | g_inputTrigger, 0u);
  EXPECT_EQ(Input_IsKeyDown(dik::kSpace), 0);
  session_.KeyDown(dik::kEscape);  // another window has the keyboard
  EXPECT_EQ(Input_Poll(), 0u);
  session_.Focus(true);
  Input_Reacquire();  // the main window does this when it is activated
  session_.KeyDown(dik::kEscape);
  EXPECT_EQ(Input_Poll(), kInputCancel);
  // The polls without focus reported nothing held, so Escape counts as newly pressed once input is
  // back.
  EXPECT_EQ(g_inputPressed, kInputCancel);
}

TEST_F(Input, ResetClearsTheWordsAndTheKeyState) {
  session_.KeyDown(dik::kReturn);
  Input_Poll();
  Input_Reset();
  EXPECT_EQ(g_inputHeld | g_inputPressed | g_inputTrigger, 0u);
  EXPECT_EQ(Input_IsKeyDown(dik::kReturn), 0);
  Input_Poll();  // still held: a fresh press after the reset
  EXPECT_EQ(g_inputPressed, kInputDecide);
}

// Uses no fixture, because the fixture would create a window and initialise the module
// successfully first. The config keeps its default window, and the failure must show exactly one
// message box.
TEST(InputInit, WithoutAWindowShowsTheBoxAndFails) {
  platform::headless::Session session;
  InputConfig config;
  EXPECT_EQ(Input_Init(&config), 0);
  ASSERT_EQ(session.Boxes().size(), 1u);
  EXPECT_EQ(session.Boxes()[0].title, "DirectInput Initialize");
  // The box text is in code page 932 while this source is UTF-8, so the expected text is converted
  // before comparing.
  EXPECT_EQ(session.Boxes()[0].text, platform::Utf8ToCp932("パラメータが不正です。"));
}

}  // namespace
