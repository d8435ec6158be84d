/*
 * Binds a tile screen to a platform window and paints it through an off-screen strip. Update
 * passes the strip's size to TileScreen::Render as the largest rectangle; BeginPaint obtains the
 * strip's and the target's contexts, PaintRect renders and copies one rectangle at a time, and
 * EndPaint gives the contexts back. Attach stores the screen in a window property and replaces the
 * window procedure, so WindowProc can route size and destruction messages here until Detach undoes
 * both.
 */
#include "gfx/window_screen.h"

#include <algorithm>

#include "platform/device_context_blit.h"

namespace {

// The desktop's window colour (white), as 0xAARRGGBB.
constexpr Color32 kWindowColor = 0xFFFFFFFF;
constexpr uint32_t kLevelNone = 255;
constexpr uint32_t kOverlayFlags = kBlitColorSource;  // 0xC0: a colour blended over the part

}  // namespace

WindowScreen::WindowScreen() : background_(kWindowColor) {
  SetTiling(true);
}

WindowScreen::~WindowScreen() {
  // Virtual dispatch in a destructor stops at this class, so an override of Detach in a derived
  // class is not reached.
  Detach();
}

DisplayNode* WindowScreen::SetParent(DisplayNode*) {
  return nullptr;
}

bool WindowScreen::Draw(DibSurface* target, const Rect* part) {
  if (!IsVisible()) {
    target->FillRect(part, black_);
  } else if (background_ >> 24) {
    target->FillRect(part, background_);
  }
  return true;
}

void WindowScreen::DrawOverlay(DibSurface* target, const Rect* part) {
  if (level_ == kLevelNone) return;
  BlitParams params;
  params.flags = kOverlayFlags;
  if (level_ < kLevelNone) {
    // The distance from 255 becomes the alpha: level 155 lays black at alpha 100 over the part,
    // level 0 opaque black.
    params.color = (kLevelNone - level_) << 24 | (black_ & 0x00FFFFFF);
  } else {
    // Levels 256 to 511 map to alpha 0 to 255, so 355 lays white at alpha 99.
    params.color = (level_ & 0xFF) << 24 | (white_ & 0x00FFFFFF);
  }
  target->Blt(part, nullptr, nullptr, &params);
}

bool WindowScreen::SetCellSize(int32_t width, int32_t height) {
  // The base goes first: MakeBackStrip reads the cell size after its rounding to powers of two.
  if (!TileScreen::SetCellSize(width, height)) return false;
  return MakeBackStrip();
}

// The strip is a whole number of cells wide, as many as fit in 640 pixels but at least one: a cell
// wider than that still gets a strip, so that something is painted at all.
bool WindowScreen::MakeBackStrip() {
  const int32_t cellWidth = CellWidth();
  const int32_t cellHeight = CellHeight();
  // A strip of the right height is kept if whole cells still fill it: 640 wide serves cells of 32
  // and of 16.
  if (strip_ && strip_->Height() == cellHeight && strip_->Width() > 0 && strip_->Width() % cellWidth == 0) {
    return true;
  }
  strip_.reset();
  // Cells of 256 give 640 - 128 = 512; cells of 1024 give 640 - 640 = 0, and the maximum raises
  // that to 1024.
  const int32_t width = std::max(cellWidth, kStripWidth - kStripWidth % cellWidth);
  auto strip = std::make_unique<DibSurface>(32);
  if (!strip->Create(width, cellHeight)) return false;
  strip_ = std::move(strip);
  return true;
}

Color32 WindowScreen::SetBackgroundColor(Color32 color) {
  Color32 previous = background_;
  background_ = color;
  Invalidate(nullptr);
  return previous;
}

uint32_t WindowScreen::SetLevel(uint32_t level) {
  uint32_t previous = level_;
  level_ = level;
  if (level != previous) Invalidate(nullptr);
  return previous;
}

bool WindowScreen::Update(platform::DeviceContext* dc, bool full) {
  if (!dc && !window_) return false;
  PaintContext context;
  context.target = dc;
  // Without a strip the size is 0, and BeginPaint then refuses the batch.
  const int32_t width = strip_ ? strip_->Width() : 0;
  const int32_t height = strip_ ? strip_->Height() : 0;
  return TileScreen::Render(width, height, &context, full);
}

bool WindowScreen::PaintRect(const Rect* r, PaintContext* context) {
  // The part is rendered at the strip's origin, so the copy reads from 0, 0 wherever r lies. The
  // strip is reused for the next rectangle, so the copy must follow at once.
  Render(strip_.get(), 0, 0, r);
  return platform::BitBlt(context->target, r->left, r->top, r->right - r->left, r->bottom - r->top,
                          context->memory, 0, 0, platform::kSrcCopy);
}

bool WindowScreen::BeginPaint(PaintContext* context) {
  context->memory = strip_ ? strip_->GetMemDC() : nullptr;
  if (!context->memory) return false;
  // A target supplied by the caller is only borrowed; owns tells EndPaint not to release it.
  if (context->target) {
    context->owns = false;
    return true;
  }
  platform::FrameBuffer* frame = window_ ? platform::GetDC(window_) : nullptr;
  if (!frame || !windowDC_.Bind(frame)) {
    if (frame) platform::ReleaseDC(window_, frame);
    // EndPaint does not run after a failed begin, so what was obtained is given back here.
    strip_->ReleaseMemDC();
    context->memory = nullptr;
    return false;
  }
  context->target = windowDC_.Get();
  context->frame = frame;
  context->owns = true;
  return true;
}

void WindowScreen::EndPaint(PaintContext* context) {
  if (context->owns) {
    platform::ReleaseDC(window_, context->frame);  // uploads what the batch marked and presents it
    // Cleared so that a reused context is not mistaken for one with a caller's target.
    context->target = nullptr;
    context->frame = nullptr;
    context->owns = false;
  }
  if (context->memory && strip_) strip_->ReleaseMemDC();
  context->memory = nullptr;
}

bool WindowScreen::Attach(platform::WindowHandle window) {
  if (window_ || !window) return false;
  // The property is set before the procedure is replaced, because WindowProc finds its screen
  // through it.
  if (!platform::SetProp(window, kPropertyName, this)) return false;
  MakeBackStrip();
  window_ = window;
  oldProc_ = platform::SetWindowProcedure(window, &WindowScreen::WindowProc);
  platform::Rect client;
  // The window already has a size, so it is read now rather than at the next WM_SIZE.
  if (platform::GetClientRect(window, &client)) SetSize(client.Width(), client.Height());
  return true;
}

platform::WindowHandle WindowScreen::Detach() {
  if (!window_) return nullptr;
  platform::WindowHandle window = window_;
  // The reverse of Attach: the old procedure returns before the property that WindowProc relies on
  // is removed.
  if (oldProc_) platform::SetWindowProcedure(window, oldProc_);
  platform::RemoveProp(window, kPropertyName);
  strip_.reset();
  oldProc_ = nullptr;
  window_ = nullptr;
  return window;
}

bool WindowScreen::SetCursorPos(int32_t x, int32_t y) {
  if (!window_) return false;
  platform::Point point{x, y};
  if (!platform::ClientToScreen(window_, &point)) return false;
  return platform::SetCursorPos(point.x, point.y);
}

void WindowScreen::OnWindowMessage(uint32_t message, platform::WParam, platform::LParam lParam) {
  if (message == platform::kWmSize) {
    // The low word is the client width and the high word the height: 0x01E00280 means 640 x 480.
    SetSize(platform::LoWord(static_cast<uintptr_t>(lParam)),
            platform::HiWord(static_cast<uintptr_t>(lParam)));
  } else if (message == platform::kWmNcDestroy) {
    Detach();
  }
}

platform::LResult WindowScreen::WindowProc(platform::WindowHandle window, uint32_t message,
                                           platform::WParam wParam, platform::LParam lParam) {
  auto* screen = static_cast<WindowScreen*>(platform::GetProp(window, kPropertyName));
  if (!screen) return platform::DefWindowProcedure(window, message, wParam, lParam);
  // Taken first: WM_NCDESTROY detaches the screen, which forgets the procedure it replaced.
  platform::WindowProc previous = screen->oldProc_;
  // The screen handles the message first; the replaced procedure then receives it unchanged and
  // supplies the result.
  screen->OnWindowMessage(message, wParam, lParam);
  return platform::CallWindowProcedure(previous, window, message, wParam, lParam);
}
