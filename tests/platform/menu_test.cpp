/*
 * Covers the menu model, accelerator translation and the headless session that feeds in keys. The
 * model tests look up and change items by command id or position. The accelerator tests open a
 * window whose procedure records commands and characters in two globals. Key presses on the
 * session only queue messages, so a test has to call Pump before it looks at what was recorded.
 */
#include "platform/menu.h"

#include <gtest/gtest.h>

#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/text_encoding.h"

namespace {

using namespace platform;

// A small model of the main menu: a popup with a radio group, a switch and a greyed command.
MenuHandle MakeMenu() {
  // The popups land at positions 0 (System), 1 (Scenario) and 2 (Debug), which the deletion by
  // position depends on. The caller releases the bar with DestroyMenu.
  MenuHandle bar = CreateMenu();
  MenuHandle system = CreatePopupMenu();
  AppendMenu(system, 0, 40017, "slow");
  AppendMenu(system, 0, 40018, "normal");
  AppendMenu(system, 0, 40019, "fast");
  AppendMenu(system, kMfSeparator, 0, "");
  AppendMenu(system, kMfChecked, 40015, "BGM");
  // With kMfPopup the id argument carries the handle of the submenu instead of a command id.
  AppendMenu(bar, kMfPopup, reinterpret_cast<uintptr_t>(system), "System");
  MenuHandle scenario = CreatePopupMenu();
  AppendMenu(scenario, kMfGrayed, 40012, "Back (Ctrl+Z)");
  AppendMenu(bar, kMfPopup, reinterpret_cast<uintptr_t>(scenario), "Scenario");
  MenuHandle debug = CreatePopupMenu();
  AppendMenu(debug, 0, 40013, "Variables");
  AppendMenu(bar, kMfPopup, reinterpret_cast<uintptr_t>(debug), "Debug");
  return bar;
}

TEST(MenuModel, ItemsByIdThroughThePopups) {
  MenuHandle menu = MakeMenu();
  // The bar itself holds none of these ids, so the search has to descend into the popups. The call
  // marks 40018 and clears the rest of 40017 to 40019.
  ASSERT_TRUE(CheckMenuRadioItem(menu, 40017, 40019, 40018, kMfByCommand));
  EXPECT_EQ(GetMenuState(menu, 40018, kMfByCommand), kMfChecked | kMfRadioCheck);
  ASSERT_TRUE(CheckMenuRadioItem(menu, 40017, 40019, 40019, kMfByCommand));
  // Just the check bit is tested, which leaves open whether the radio style stays on an unmarked
  // item.
  EXPECT_EQ(GetMenuState(menu, 40018, kMfByCommand) & kMfChecked, 0u);
  EXPECT_EQ(GetMenuState(menu, 40019, kMfByCommand) & kMfChecked, kMfChecked);

  EXPECT_EQ(CheckMenuItem(menu, 40015, kMfUnchecked), kMfChecked);  // previous state comes back
  EXPECT_EQ(GetMenuState(menu, 40015, kMfByCommand), 0u);           // enabled and unchecked

  EXPECT_EQ(GetMenuState(menu, 40012, kMfByCommand), kMfGrayed);
  EXPECT_EQ(EnableMenuItem(menu, 40012, kMfEnabled), kMfGrayed);
  EXPECT_EQ(GetMenuState(menu, 40012, kMfByCommand), 0u);

  // An enabled, unchecked item has state 0, so a missing id needs a value of its own to be told
  // apart from it.
  EXPECT_EQ(GetMenuState(menu, 49999, kMfByCommand), kMenuStateMissing);
  EXPECT_EQ(CheckMenuItem(menu, 49999, kMfChecked), kMenuStateMissing);
  EXPECT_EQ(EnableMenuItem(menu, 49999, kMfGrayed), kMenuStateMissing);
  DestroyMenu(menu);
}

TEST(MenuModel, DeletingAPopupByPositionTakesItsItems) {
  MenuHandle menu = MakeMenu();
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  ASSERT_TRUE(DeleteMenu(menu, 2, kMfByPosition));
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  // 40013 could be reached only through the deleted popup.
  EXPECT_EQ(GetMenuState(menu, 40013, kMfByCommand), kMenuStateMissing);
  // Positions 0 and 1 remain, so 5 is past the end and must be refused.
  EXPECT_FALSE(DeleteMenu(menu, 5, kMfByPosition));
  DestroyMenu(menu);
}

TEST(MenuModel, LabelsDropTheKeyMarkers) {
  EXPECT_EQ(MenuLabelUtf8("&Save"), "Save");
  EXPECT_EQ(MenuLabelUtf8("Fish && Chips"), "Fish & Chips");
  // "終了(&X)": the '&' goes, the letter stays; a trail byte that looks like '&' is not a marker.
  EXPECT_EQ(MenuLabelUtf8(Utf8ToCp932("終了(&X)")), "終了(X)");
  EXPECT_EQ(MenuLabelUtf8("\x82\x26"), Cp932ToUtf8("\x82\x26"));
}

LResult CommandLog(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
std::vector<uint32_t> g_commands;
std::string g_chars;
// Records the message and still hands it to the default procedure, so that default handling such
// as closing the window goes on. The command id is in the low word of wParam.
LResult CommandLog(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmCommand) g_commands.push_back(LoWord(wParam));
  if (message == kWmChar) g_chars += static_cast<char>(wParam);
  return DefWindowProcedure(window, message, wParam, lParam);
}

class Accelerators : public ::testing::Test {
 protected:
  void SetUp() override {
    g_commands.clear();
    g_chars.clear();
    WindowClassDesc desc;
    desc.className = "ACCEL";
    desc.procedure = CommandLog;
    RegisterWindowClass(desc);
    menu_ = MakeMenu();
    window_ = CreateWindowEx(0, "ACCEL", "", kWsVisible, 0, 0, 640, 500, nullptr, menu_, nullptr, nullptr);
    // Each entry holds modifiers, key and command id. The menu has no items 40001 and 40002, so
    // those two have no greyed state that could block them.
    table_ = {{kModControl, 'Z', 40012}, {kModAlt, kVkReturn, 40001}, {0, kVkF10, 40002}};
  }
  void TearDown() override {
    // The window goes first because it still refers to the menu and the class. One test has
    // already closed its window by the time this runs.
    DestroyWindow(window_);
    DestroyMenu(menu_);
    UnregisterWindowClass("ACCEL");
  }
  // What the frame step's pump does with each message.
  void Pump() {
    Message m;
    while (PeekMessage(&m, true)) {
      // As in Win32, a window keeps asking to be painted until BeginPaint validates it, so without
      // this call the loop might not run dry.
      if (m.message == kWmPaint) BeginPaint(m.window, nullptr);
      // A key taken by an accelerator skips TranslateMessage as well, so it produces no character.
      if (!TranslateAccelerator(window_, table_, m)) {
        TranslateMessage(m);
        DispatchMessage(m);
      }
    }
  }
  void CtrlZ() {
    // Control goes down before Z and comes up after it, so the modifier is held when Z is pressed.
    session_.KeyDown(dik::kLControl);
    session_.KeyDown(dik::kZ);
    session_.KeyUp(dik::kZ);
    session_.KeyUp(dik::kLControl);
    Pump();
  }
  // Constructed before SetUp opens the window and destroyed after TearDown has run.
  headless::Session session_;
  MenuHandle menu_ = nullptr;
  WindowHandle window_ = nullptr;
  AcceleratorTable table_;
};

TEST_F(Accelerators, AGreyedItemBlocksItsAcceleratorAttachedOrDetached) {
  struct Case {
    bool attached;
    bool greyed;
    size_t commands;
  } cases[] = {{true, true, 0}, {false, true, 0}, {true, false, 1}, {false, false, 1}};
  for (const Case& c : cases) {
    g_commands.clear();
    // Without an attached bar the accelerator still has to find the greyed state of 40012, through
    // the menu that the window keeps as its model.
    SetMenu(window_, c.attached ? menu_ : nullptr);
    EnableMenuItem(menu_, 40012, c.greyed ? kMfGrayed : kMfEnabled);
    CtrlZ();
    EXPECT_EQ(g_commands.size(), c.commands) << "attached " << c.attached << " greyed " << c.greyed;
  }
  // Detaching kept the menu as the window's model.
  EXPECT_EQ(GetMenu(window_), nullptr);
  EXPECT_EQ(GetMenuModel(window_), menu_);
}

TEST_F(Accelerators, AHeldKeyTriggersOnce) {
  EnableMenuItem(menu_, 40012, kMfEnabled);
  session_.KeyDown(dik::kLControl);
  session_.KeyDown(dik::kZ);
  session_.KeyDown(dik::kZ);  // auto-repeat of the held key
  session_.KeyDown(dik::kZ);
  Pump();
  // Three presses of Z were queued and just the first becomes a command.
  EXPECT_EQ(g_commands, std::vector<uint32_t>{40012});
  session_.KeyUp(dik::kZ);
  session_.KeyDown(dik::kZ);  // a new press counts again
  Pump();
  EXPECT_EQ(g_commands.size(), 2u);
}

TEST_F(Accelerators, KeysPressedInAModalAreDroppedAndACloseWaitsForItsEnd) {
  EnableMenuItem(menu_, 40012, kMfEnabled);
  DialogTemplate t;
  t.title = "modal";
  t.width = 100;
  t.height = 50;
  t.controls = {{kIdButtonOk, ControlKind::kButton, "OK", {0, 0, 50, 20}, kBsDefault, 0}};
  RegisterDialogTemplate(901, t);
  bool aliveAtEnd = false;
  // Queued beforehand because DialogBoxParam returns only when the dialog ends. The keys and the
  // close request in the callback therefore arrive while the modal is running.
  session_.QueueDialog([&](headless::DialogDriver& d) {
    session_.KeyDown(dik::kLControl);
    session_.KeyDown(dik::kZ);
    session_.RequestClose();
    // The close was requested just before, so a live window shows that it is being held back.
    aliveAtEnd = IsWindow(window_);
    d.Click(kIdButtonOk);
  });
  auto proc = [](WindowHandle dialog, uint32_t message, WParam wParam, LParam) -> intptr_t {
    if (message == kWmCommand && LoWord(wParam) == kIdButtonOk) EndDialog(dialog, 0);
    return 1;
  };
  EXPECT_EQ(DialogBoxParam(nullptr, 901, window_, proc, 0), 0);
  EXPECT_TRUE(aliveAtEnd);
  uint8_t keys[256];
  ReadKeyboardState(keys);
  EXPECT_EQ(keys[dik::kZ], 0);  // the picture never saw the key either
  session_.KeyUp(dik::kZ);
  session_.KeyUp(dik::kLControl);
  Pump();  // the close arrives now, after the modal
  // 40012 is enabled here, so a Ctrl+Z that survived the modal would have been recorded.
  EXPECT_TRUE(g_commands.empty());
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(Accelerators, ModifiersMustMatchExactly) {
  session_.KeyDown(dik::kZ);  // Z alone is no accelerator
  session_.KeyUp(dik::kZ);
  session_.KeyDown(dik::kLMenu);
  session_.KeyDown(dik::kReturn);
  session_.KeyUp(dik::kReturn);
  // Alt has to be up again before F10, whose entry allows no modifier.
  session_.KeyUp(dik::kLMenu);
  session_.KeyDown(dik::kF10);
  Pump();
  EXPECT_EQ(g_commands, (std::vector<uint32_t>{40001, 40002}));
}

TEST_F(Accelerators, KeysThatTypeControlCharactersGiveThemUnlessAnAcceleratorTookThem) {
  for (uint8_t key : {dik::kReturn, dik::kEscape, dik::kBack, dik::kNumpadEnter}) {
    session_.KeyDown(key);
    session_.KeyUp(key);
  }
  session_.KeyDown(dik::kLControl);
  session_.KeyDown(dik::kA);  // Ctrl+A: no accelerator, so its control character
  session_.KeyDown(dik::kZ);  // Ctrl+Z: the accelerator's (greyed) key, no character
  Pump();
  // Return, Escape, Backspace and numpad Enter come first, so \r appears twice. Ctrl+A gives 0x41
  // & 0x1F = 1. Ctrl+Z would have added 0x1A, but its accelerator consumes the key even while the
  // item is greyed.
  EXPECT_EQ(g_chars, "\r\x1b\b\r\x01");
}

TEST_F(Accelerators, TheMenuBarPostsCommandsOnlyForEnabledShownItems) {
  EXPECT_TRUE(session_.ChooseMenu(40013));
  EXPECT_FALSE(session_.ChooseMenu(40012));  // greyed
  SetMenu(window_, nullptr);
  EXPECT_FALSE(session_.ChooseMenu(40013));  // no bar to click
  // The accepted choice was posted and reaches the window only now, and the two refused ones left
  // nothing in the queue.
  Pump();
  EXPECT_EQ(g_commands, std::vector<uint32_t>{40013});
}

}  // namespace
