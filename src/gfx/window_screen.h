#pragma once
// The window screen: the root of the display tree bound to a window. Each repaint renders the dirty
// cells of the tree, one cell row at a time, into a back strip and copies the strip into the window.
// Nothing else draws the window's picture.

#include <cstdint>
#include <memory>

#include "gfx/tile_screen.h"
#include "platform/frame_buffer_dc.h"
#include "platform/window.h"

class WindowScreen : public TileScreen {
 public:
  // The window property that leads the window's procedure back to its screen.
  static constexpr const char* kPropertyName = "CQVWINDOW_THIS";
  static constexpr int32_t kStripWidth = 640;

  WindowScreen();
  ~WindowScreen() override;

  // A window screen is always a root: refused, returns null.
  DisplayNode* SetParent(DisplayNode* parent) override;
  // The background where nothing else is (none when its alpha is 0), black while hidden.
  bool Draw(DibSurface* target, const Rect* part) override;
  // The brightness overlay: below 255 black, above 255 white, laid over everything.
  void DrawOverlay(DibSurface* target, const Rect* part) override;
  bool SetCellSize(int32_t width, int32_t height) override;
  bool PaintRect(const Rect* r, PaintContext* context) override;
  bool BeginPaint(PaintContext* context) override;
  void EndPaint(PaintContext* context) override;

  // False when already attached or the property cannot be set. Subclasses the window's procedure and
  // takes its client size.
  virtual bool Attach(platform::WindowHandle window);
  // Gives the window back (procedure and property restored); null when not attached.
  virtual platform::WindowHandle Detach();
  virtual bool SetCursorPos(int32_t x, int32_t y);
  // What the window tells its screen: WM_SIZE resizes the tree's root, WM_NCDESTROY detaches.
  virtual void OnWindowMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam);

  bool MakeBackStrip();
  Color32 SetBackgroundColor(Color32 color);
  // Repaints the dirty cells (every cell when `full`) into `dc`, or into the window when null.
  bool Update(platform::DeviceContext* dc, bool full);

  // Brightness: 255 none, below it darker (0 black), above it lighter (511 white).
  uint32_t SetLevel(uint32_t level);
  uint32_t Level() const { return level_; }
  Color32 BackgroundColor() const { return background_; }
  DibSurface* BackStrip() const { return strip_.get(); }
  platform::WindowHandle Window() const { return window_; }

  static platform::LResult WindowProc(platform::WindowHandle window, uint32_t message,
                                      platform::WParam wParam, platform::LParam lParam);

 private:
  Color32 background_;
  Color32 white_ = 0xFFFFFFFF;
  Color32 black_ = 0xFF000000;
  uint32_t level_ = 255;
  platform::WindowProc oldProc_ = nullptr;
  std::unique_ptr<DibSurface> strip_;
  platform::WindowHandle window_ = nullptr;
  platform::FrameBufferDC windowDC_;
};
