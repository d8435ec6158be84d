#include "platform/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/display.h"
#include "platform/headless.h"
#include "platform/menu.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace {

using namespace platform;

std::vector<uint32_t> g_seen;
std::thread::id g_procThread;

LResult Recorder(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  g_seen.push_back(message);
  g_procThread = std::this_thread::get_id();
  if (message == kWmUser) return static_cast<LResult>(wParam * 2);
  return DefWindowProcedure(window, message, wParam, lParam);
}

// Registers a plain class for one test.
void RegisterTestClass(const char* name, WindowProc procedure) {
  WindowClassDesc desc;
  desc.className = name;
  desc.procedure = procedure;
  RegisterWindowClass(desc);
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    WindowClassDesc desc;
    desc.className = "REC";
    desc.procedure = Recorder;
    desc.cursor = LoadArrowCursor();
    RegisterWindowClass(desc);
    menu_ = CreateMenu();
    AppendMenu(menu_, 0, 1, "item");
    // An 800x600 picture below the bar: the outer rectangle is the picture plus the bar.
    Rect outer = AdjustWindowRect({100, 100, 900, 700}, kWsCaption, true);
    window_ = CreateWindowEx(0, "REC", "VELDRAN", kWsVisible, outer.left, outer.top, outer.Width(),
                             outer.Height(), nullptr, menu_, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window_);
    DestroyMenu(menu_);
    UnregisterWindowClass("REC");
  }
  headless::Session session_;
  MenuHandle menu_ = nullptr;
  WindowHandle window_ = nullptr;
};

TEST_F(Windows, TheClientAreaIsThePictureAloneBelowTheBar) {
  Rect client, outer;
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client, (Rect{0, 0, 800, 600}));
  ASSERT_TRUE(GetWindowRect(window_, &outer));
  EXPECT_EQ(outer, (Rect{100, 80, 900, 700}));
  Point p{0, 0};
  ClientToScreen(window_, &p);
  EXPECT_EQ(p, (Point{100, 100}));
  // WM_SIZE after creation carries the picture size.
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), kWmSize), g_seen.end());
}

TEST_F(Windows, SendMessageFromAnotherThreadIsServedByTheUiThreadsPump) {
  std::atomic<LResult> result{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = SendMessage(window_, kWmUser, 21, 0);
    done = true;
  });
  Message m;
  for (int rounds = 0; !done && rounds < 2000; ++rounds) {
    while (PeekMessage(&m, true)) DispatchMessage(m);
    WaitMessage(5);
  }
  worker.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(g_procThread, std::this_thread::get_id());
}

// The script-thread scheduler's hand-over: the main thread resumes a thread made suspended and,
// until the turn comes back, pumps messages and waits 1 ms at a time. A SendMessage the thread makes
// in its turn is served by that pump, on the main thread, and the thread goes on with the result.
TEST_F(Windows, AScriptThreadsSendMessageIsServedWhileTheMainThreadWaitsForItsTurn) {
  Semaphore turnGivenBack;
  std::vector<LResult> results;
  std::vector<std::thread::id> procThreads;
  auto thread = Thread::CreateSuspended([&] {
    for (WParam value : {21, 50}) {
      results.push_back(SendMessage(window_, kWmUser, value, 0));
      procThreads.push_back(g_procThread);
      turnGivenBack.Release();
      Thread::Current()->SuspendSelf();
    }
  });
  ASSERT_TRUE(thread);
  auto giveTurn = [&] {
    thread->Resume();
    Message m;
    for (int waits = 0; waits < 10000; ++waits) {
      while (PeekMessage(&m, true)) DispatchMessage(m);
      if (turnGivenBack.TryAcquireFor(1)) return true;
    }
    return false;
  };
  ASSERT_TRUE(giveTurn());
  ASSERT_TRUE(giveTurn());
  thread->Resume();
  ASSERT_TRUE(thread->WaitEnded(5000));
  EXPECT_EQ(results, (std::vector<LResult>{42, 100}));
  EXPECT_EQ(procThreads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
}

TEST_F(Windows, AClassStaysRegisteredWhileOneOfItsWindowsLives) {
  EXPECT_FALSE(UnregisterWindowClass("REC"));
  // The class record (and the class cursor the window reads from it) is still there.
  SendMessage(window_, kWmSetCursor, 0, 0);
  EXPECT_EQ(GetClassCursor(window_), LoadArrowCursor());
}

TEST_F(Windows, MenuAndCaptionChangesFromAnotherThreadAreMadeByTheUiThread) {
  std::atomic<uint32_t> previous{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    previous = EnableMenuItem(menu_, 1, kMfGrayed);
    SetWindowText(window_, "from a script");
    done = true;
  });
  Message m;
  for (int rounds = 0; !done && rounds < 2000; ++rounds) {
    while (PeekMessage(&m, true)) DispatchMessage(m);
    WaitMessage(5);
  }
  worker.join();
  EXPECT_EQ(previous.load(), 0u);
  EXPECT_EQ(GetMenuState(menu_, 1, kMfByCommand), kMfGrayed);
  EXPECT_EQ(GetWindowText(window_), "from a script");
}

TEST_F(Windows, PostedMessagesComeInOrderAndPaintOnlyWhenTheQueueIsEmpty) {
  Message m;
  while (PeekMessage(&m, true)) DispatchMessage(m);  // the first paint
  g_seen.clear();
  InvalidateRect(window_, nullptr);
  PostMessage(window_, kWmUser + 1, 0, 0);
  PostMessage(window_, kWmUser + 2, 0, 0);
  while (PeekMessage(&m, true)) DispatchMessage(m);
  EXPECT_EQ(g_seen, (std::vector<uint32_t>{kWmUser + 1, kWmUser + 2, kWmPaint}));
}

TEST_F(Windows, PropertiesWordsAndCaption) {
  int value = 0;
  EXPECT_TRUE(SetProp(window_, "CQVWINDOW_THIS", &value));
  EXPECT_EQ(GetProp(window_, "CQVWINDOW_THIS"), &value);
  EXPECT_EQ(RemoveProp(window_, "CQVWINDOW_THIS"), &value);
  EXPECT_EQ(GetProp(window_, "CQVWINDOW_THIS"), nullptr);
  SetWindowText(window_, "\x83\x65\x83\x58\x83\x67");
  EXPECT_EQ(GetWindowText(window_), "\x83\x65\x83\x58\x83\x67");
  EXPECT_EQ(GetWindowWord(window_, 0), 0);  // the class asked for no extra words
}

TEST_F(Windows, ReleasingTheFrameBufferPresentsTheMarkedRectangle) {
  FrameBuffer* fb = GetDC(window_);
  ASSERT_NE(fb, nullptr);
  ASSERT_EQ(fb->Width(), 800);
  ASSERT_EQ(fb->Height(), 600);
  std::vector<uint32_t> block(16 * 8, 0xFF112233);
  fb->Blit(32, 8, 16, 8, block.data(), 16);
  fb->Blit(790, 590, 16, 8, block.data(), 16);      // clipped at the corner
  uint32_t bottomUp[2] = {0xFF000002, 0xFF000001};  // rows stored bottom row first
  fb->Blit(100, 100, 1, 2, bottomUp + 1, -1);
  int before = session_.PresentCount();
  ReleaseDC(window_, fb);
  EXPECT_EQ(session_.PresentCount(), before + 1);
  EXPECT_EQ(session_.LastPresentedRect(window_), (Rect{32, 8, 800, 598}));
  std::vector<uint32_t> frame = session_.PresentedFrame(window_);
  ASSERT_EQ(frame.size(), 800u * 600u);
  EXPECT_EQ(frame[8 * 800 + 32], 0xFF112233u);
  EXPECT_EQ(frame[597 * 800 + 799], 0xFF112233u);
  EXPECT_EQ(frame[0], 0xFF000000u);
  EXPECT_EQ(frame[100 * 800 + 100], 0xFF000001u);
  EXPECT_EQ(frame[101 * 800 + 100], 0xFF000002u);
}

TEST_F(Windows, FullScreenSwitchRestoresThePositionAndFailsCleanly) {
  ASSERT_TRUE(SetFullScreen(window_, true));
  EXPECT_TRUE(IsFullScreen(window_));
  Rect outer;
  GetWindowRect(window_, &outer);
  EXPECT_EQ(outer, GetDesktopRect());
  Rect client;
  GetClientRect(window_, &client);
  EXPECT_EQ(client, (Rect{0, 0, 800, 600}));
  ASSERT_TRUE(SetFullScreen(window_, false));
  GetWindowRect(window_, &outer);
  EXPECT_EQ(outer, (Rect{100, 80, 900, 700}));

  session_.SetFullScreenWorks(false);
  EXPECT_FALSE(SetFullScreen(window_, true));
  EXPECT_FALSE(IsFullScreen(window_));
}

TEST_F(Windows, DisplayModesComeFromTheBackend) {
  session_.SetDisplayModes({{800, 600, 32, 60}});
  EXPECT_EQ(GetDisplayModes(), (std::vector<DisplayMode>{{800, 600, 32, 60}}));
}

TEST_F(Windows, SetCursorReportsChangesOnly) {
  CursorHandle arrow = LoadArrowCursor();
  SendMessage(window_, kWmSetCursor, 0, 0);  // the default shows the class cursor
  SetCursor(arrow);
  SetCursor(nullptr);
  EXPECT_EQ(session_.CursorChanges(), (std::vector<CursorHandle>{arrow, nullptr}));
}

// Calls still waiting for the UI thread when it goes away are answered 0; calls made after that run
// where they are made. Neither kind ever waits for a UI thread that no longer pumps.
TEST(UiThreadEnd, WaitingAndLaterCallsAreAnsweredWithoutAPump) {
  auto session = std::make_unique<headless::Session>();
  RegisterTestClass("LATE", Recorder);
  WindowHandle window = CreateWindowEx(0, "LATE", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  std::atomic<int> answered{0};
  std::vector<LResult> results(8, -1);
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i)
    workers.emplace_back([&, i] {
      platform::Sleep(static_cast<uint32_t>(i * 3));  // some before the end, some after it
      results[i] = SendMessage(window, kWmUser, 1, 0);
      ++answered;
    });
  platform::Sleep(10);
  session.reset();  // no pump ran: the window and its queue go with the backend
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(answered.load(), 8);
  EXPECT_EQ(results, std::vector<LResult>(8, 0));
  UnregisterWindowClass("LATE");
}

// While a session lives the layer's services are in their test form, and they are restored after.
TEST(HeadlessServices, ClockLaunchesExitsAndDebugOutputAreTheSessions) {
  {
    headless::Options options;
    options.clockStartMs = 0xFFFFFFF0u;
    headless::Session session(options);
    EXPECT_EQ(TimeGetTime(), 0xFFFFFFF0u);
    session.Clock().Advance(0x20);
    EXPECT_EQ(TimeGetTime(), 0x10u);

    EXPECT_TRUE(Relaunch("/opt/game/veldran", {"-c2"}));
    EXPECT_TRUE(OpenUrl("https://example.com/"));
    ASSERT_EQ(session.Launches().replaced.size(), 1u);
    EXPECT_EQ(session.Launches().replaced[0], (std::vector<std::string>{"/opt/game/veldran", "-c2"}));
    ASSERT_EQ(session.Launches().spawned.size(), 1u);
    EXPECT_EQ(session.Launches().spawned[0][1], "https://example.com/");

    EXPECT_THROW(ExitProcess(1), ProcessExit);
    EXPECT_EQ(session.ExitCodes(), std::vector<int>{1});

    DebugWrite("\x83\x65\x83\x58\x83\x67\n");
    EXPECT_EQ(session.DebugText(), "\x83\x65\x83\x58\x83\x67\n");
  }
  // The system clock again: it moves by itself.
  uint32_t before = TimeGetTime();
  platform::Sleep(5);
  EXPECT_NE(TimeGetTime(), before);
}

int g_destroys = 0;
LResult DestroysAgain(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == kWmDestroy) {
    ++g_destroys;
    DestroyWindow(window);  // a handler tearing down its own window once more
  }
  return DefWindowProcedure(window, message, wParam, lParam);
}

TEST(WindowLifetime, CloseDestroysOnceEvenWhenAHandlerDestroysAgain) {
  headless::Session session;
  RegisterTestClass("AGAIN", DestroysAgain);
  WindowHandle window = CreateWindowEx(0, "AGAIN", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SendMessage(window, kWmClose, 0, 0);  // the default procedure destroys the window
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(g_destroys, 1);
  EXPECT_FALSE(DestroyWindow(window));
  UnregisterWindowClass("AGAIN");
}

TEST(WindowLifetime, DestroyingAnOwnerTakesItsOwnedWindowsAndTheirsFirst) {
  headless::Session session;
  RegisterTestClass("OWNED", Recorder);
  auto make = [](WindowHandle parent) {
    return CreateWindowEx(0, "OWNED", "", 0, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  };
  WindowHandle owner = make(nullptr);
  WindowHandle dialog = make(owner);
  WindowHandle nested = make(dialog);  // a dialog opened over the dialog
  WindowHandle second = make(owner);
  g_seen.clear();
  EXPECT_TRUE(DestroyWindow(owner));
  for (WindowHandle w : {owner, dialog, nested, second}) EXPECT_FALSE(IsWindow(w));
  // Each window hears WM_DESTROY and WM_NCDESTROY once, the owner last.
  EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), kWmDestroy), 4);
  EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), kWmNcDestroy), 4);
  EXPECT_EQ(g_seen.back(), kWmNcDestroy);
  UnregisterWindowClass("OWNED");
}

TEST(PictureFit, LetterboxesAndMapsPointsBack) {
  // 800x600 on a 1920x1080 desktop: scaled to 1440x1080, bars of 240 left and right.
  PictureLayout layout = FitPicture(800, 600, 1920, 1080);
  EXPECT_EQ(layout.x, 240);
  EXPECT_EQ(layout.y, 0);
  EXPECT_EQ(layout.width, 1440);
  EXPECT_EQ(layout.height, 1080);
  EXPECT_EQ(MapToPicture(layout, 800, 600, 240, 0), (Point{0, 0}));
  EXPECT_EQ(MapToPicture(layout, 800, 600, 1679, 1079), (Point{799, 599}));
  EXPECT_EQ(MapToPicture(layout, 800, 600, 239, 540).x, -1);  // on the bar: outside the picture
  // A tall area letterboxes above and below.
  layout = FitPicture(640, 480, 1000, 1000);
  EXPECT_EQ(layout.y, 125);
  EXPECT_EQ(layout.height, 750);
}

class Boxes : public ::testing::Test {
 protected:
  headless::Session session_;
};

TEST_F(Boxes, AnswersComeFromTheQueueAndEveryBoxIsRecorded) {
  session_.QueueAnswer(kIdYes);
  EXPECT_EQ(ShowMessageBox(nullptr, "q1", "t1", kMbYesNo | kMbIconQuestion), kIdYes);
  // Nothing queued: the safe answer, so an unscripted question never quits or steps back.
  EXPECT_EQ(ShowMessageBox(nullptr, "q2", "t2", kMbYesNo), kIdNo);
  EXPECT_EQ(ShowMessageBox(nullptr, "note", "t3", kMbOk), kIdOk);
  ASSERT_EQ(session_.Boxes().size(), 3u);
  EXPECT_EQ(session_.Boxes()[0].title, "t1");
  EXPECT_TRUE(session_.Boxes()[0].scripted);
  EXPECT_FALSE(session_.Boxes()[1].scripted);
  EXPECT_EQ(session_.Boxes()[2].text, "note");
}

TEST_F(Boxes, ABoxAskedFromAnotherThreadRunsOnTheUiThread) {
  session_.QueueAnswer(kIdNo);
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = ShowMessageBox(nullptr, "q", "t", kMbYesNo); });
  Message m;
  for (int rounds = 0; answer == 0 && rounds < 2000; ++rounds) {
    PeekMessage(&m, true);
    WaitMessage(5);
  }
  worker.join();
  EXPECT_EQ(answer.load(), kIdNo);
}

}  // namespace
