/*
 * Checks how a platform window and its C++ object stay tied together, by recording messages in
 * g_log. They enter at ObservedStaticProc, which hands them to Window::StaticWndProc, and from
 * there they reach the object's WndProc once the object is attached. The dialog tests run modal
 * dialogs that are answered by scripts, and these must be queued before DoModal is called.
 */
#include "app/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::WindowHandle;
using platform::WParam;

std::vector<std::string> g_log;

std::string Name(uint32_t message) {
  switch (message) {
    case platform::kWmNcCreate:
      return "NCCREATE";
    case platform::kWmCreate:
      return "CREATE";
    case platform::kWmSize:
      return "SIZE";
    case platform::kWmDestroy:
      return "DESTROY";
    case platform::kWmNcDestroy:
      return "NCDESTROY";
    case platform::kWmUser:
      return "USER";
    // Messages without a name still make an entry, so an unexpected one makes the comparison of
    // the log fail.
    default:
      return "other";
  }
}

class LoggingWindow : public Window {
 public:
  void OnCreate(platform::CreateStruct*) override { g_log.push_back("OnCreate"); }
  LResult WndProc(uint32_t message, WParam wParam, LParam lParam) override {
    g_log.push_back("proc " + Name(message));
    return Window::WndProc(message, wParam, lParam);
  }
};

// A procedure standing in front of the class procedure, as a subclass does.
platform::WindowProc g_previous = nullptr;
LResult SubclassProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  g_log.push_back("subclass " + Name(message));
  // Passing the message on is what lets the object see the destruction, so g_previous must hold
  // the procedure that was replaced.
  return platform::CallWindowProcedure(g_previous, window, message, wParam, lParam);
}

// The class procedure seen from outside: what reaches the object and what reaches the default.
LResult ObservedStaticProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  // Only this message is logged here; the later ones are recorded by LoggingWindow, and logging
  // them here as well would double them.
  if (message == platform::kWmNcCreate) g_log.push_back("before create: " + Name(message));
  return Window::StaticWndProc(window, message, wParam, lParam);
}

class WindowWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    SetInstanceHandle(platform::GetModuleInstance());
    WindowClass wc;
    wc.Init("TESTWND");
    // The procedure is swapped between Init and Register, so that windows of the class are created
    // with it.
    wc.Desc().procedure = ObservedStaticProc;
    ASSERT_TRUE(wc.Register());
  }
  void TearDown() override { platform::UnregisterWindowClass("TESTWND"); }
  // As a member it outlives TearDown, so the class is unregistered while the session still exists.
  platform::headless::Session session_;
};

TEST_F(WindowWrapperTest, RoutesMessagesInOrderFromCreateToNcDestroy) {
  LoggingWindow window;
  platform::Rect outer{100, 100, 420, 340};
  WindowHandle handle = window.Create(0, "TESTWND", "T", 0, &outer, nullptr, nullptr);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(window.Handle(), handle);
  // The object pointer sits in the first extra word.
  EXPECT_EQ(platform::GetWindowWord(handle, 0), reinterpret_cast<intptr_t>(&window));

  // Put in after creation, which is why the first four entries of the expected log have no
  // subclass line in front.
  g_previous = platform::SetWindowProcedure(handle, SubclassProc);
  platform::SendMessage(handle, platform::kWmUser, 0, 0);
  platform::DestroyWindow(handle);

  std::vector<std::string> expected = {
      "before create: NCCREATE",  // no object yet: the default procedure answers
      "OnCreate",
      "proc CREATE",
      "proc SIZE",
      "subclass USER",
      "proc USER",
      "subclass DESTROY",
      "proc DESTROY",
      "subclass NCDESTROY",
      "proc NCDESTROY",
  };
  EXPECT_EQ(g_log, expected);
  EXPECT_FALSE(platform::IsWindow(handle));
}

TEST_F(WindowWrapperTest, DeletingAfterTheWindowWasDestroyedDestroysNothing) {
  platform::Rect outer{0, 0, 100, 100};
  auto* window = new LoggingWindow;
  WindowHandle first = window->Create(0, "TESTWND", "A", 0, &outer, nullptr, nullptr);
  LoggingWindow other;
  WindowHandle second = other.Create(0, "TESTWND", "B", 0, &outer, nullptr, nullptr);
  platform::DestroyWindow(first);
  // From here on only what delete causes can enter the log; the second window is there to show a
  // destroy that hits the wrong one.
  g_log.clear();
  delete window;
  EXPECT_TRUE(g_log.empty());
  EXPECT_TRUE(platform::IsWindow(second));
}

TEST_F(WindowWrapperTest, DeletingALiveWindowDestroysIt) {
  platform::Rect outer{0, 0, 100, 100};
  auto* window = new LoggingWindow;
  WindowHandle handle = window->Create(0, "TESTWND", "A", 0, &outer, nullptr, nullptr);
  delete window;
  EXPECT_FALSE(platform::IsWindow(handle));
}

class TemplateDialogs : public WindowWrapperTest {
 protected:
  void SetUp() override {
    // The base version registers the window class and sets the instance; this override hides it,
    // so it has to be called.
    WindowWrapperTest::SetUp();
    platform::DialogTemplate t;
    t.title = "Dialog";
    t.width = 200;
    t.height = 100;
    t.controls = {{1, platform::ControlKind::kButton, "OK", {10, 60, 90, 84}, platform::kBsDefault, 0},
                  {2, platform::ControlKind::kButton, "Cancel", {100, 60, 180, 84}, 0, 0}};
    platform::RegisterDialogTemplate(900, t);
  }
};

TEST_F(TemplateDialogs, DefaultHandlerEndsOkWithZeroAndCancelWithMinusOne) {
  struct Case {
    const char* name;
    platform::headless::DialogScript script;
    intptr_t expected;
  } cases[] = {
      {"OK button", [](auto& d) { d.Click(1); }, 0},
      {"Enter", [](auto& d) { d.Enter(); }, 0},
      {"Cancel button", [](auto& d) { d.Click(2); }, -1},
      {"Escape", [](auto& d) { d.Escape(); }, -1},
  };
  for (auto& c : cases) {
    // DoModal returns only when the dialog has ended, so the script that ends it has to be
    // waiting.
    session_.QueueDialog(c.script);
    Dialog dialog;
    EXPECT_EQ(dialog.DoModal(nullptr, 900), c.expected) << c.name;
    EXPECT_EQ(dialog.Handle(), nullptr) << c.name;
  }
  // Zero here shows that the results above came from the scripts.
  EXPECT_EQ(session_.UnscriptedDialogs(), 0);
}

TEST_F(TemplateDialogs, TheDialogObjectIsInItsUserWordWhileItRuns) {
  Dialog dialog;
  intptr_t seen = 0;
  session_.QueueDialog([&](auto& d) {
    // The word can only be read while the window exists, so the script copies it out.
    seen = platform::GetWindowWord(d.Dialog(), platform::kDialogUserWord);
    d.Click(1);
  });
  EXPECT_EQ(dialog.DoModal(nullptr, 900), 0);
  EXPECT_EQ(seen, reinterpret_cast<intptr_t>(&dialog));
}

TEST_F(TemplateDialogs, AMissingTemplateGivesMinusOne) {
  Dialog dialog;
  // This is the same value as Cancel gives, so a caller cannot tell the two apart by it.
  EXPECT_EQ(dialog.DoModal(nullptr, 12345), -1);
}

}  // namespace
