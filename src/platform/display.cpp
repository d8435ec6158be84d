/*
 * Lists display modes, switches windows in and out of full screen, and works out where a scaled
 * picture lies. The functions that need the backend or a window record first repeat themselves on
 * the UI thread. The layout from FitPicture can be given to MapToPicture, which turns points of
 * the drawable area back into picture pixels.
 */
#include "platform/display.h"

#include <algorithm>

#include "platform/backend.h"

namespace platform {

std::vector<DisplayMode> GetDisplayModes() {
  if (!IsUiThread()) return OnUiThread([] { return GetDisplayModes(); });
  Backend* backend = CurrentBackend();
  return backend ? backend->DisplayModes() : std::vector<DisplayMode>{};
}

bool SetFullScreen(WindowHandle window, bool fullScreen) {
  if (!IsUiThread()) return OnUiThread([&] { return SetFullScreen(window, fullScreen); });
  NativeWindow* w = FindWindow(window);
  Backend* backend = CurrentBackend();
  if (!w || !backend) return false;
  if (w->fullScreen == fullScreen) return true;
  // Taken before the backend is handed the record, so that leaving full screen can put this
  // position back.
  Point saved = w->position;
  if (!backend->SetFullScreen(*w, fullScreen)) return false;
  w->fullScreen = fullScreen;
  if (!fullScreen) w->position = saved;
  w->needsPaint = true;
  backend->WindowChanged(*w);
  return true;
}

bool IsFullScreen(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return IsFullScreen(window); });
  NativeWindow* w = FindWindow(window);
  return w && w->fullScreen;
}

PictureLayout FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
  // The largest size of the picture's shape that fits, centred; the rest stays black.
  int64_t width = areaWidth;
  // Full width is tried first, with 64-bit products against overflow. For 640 x 480 in 1920 x 1080
  // the height would be 1440, so the height becomes 1080 and the width 1440, at x 240.
  int64_t height = int64_t{areaWidth} * pictureHeight / pictureWidth;
  if (height > areaHeight) {
    height = areaHeight;
    width = int64_t{areaHeight} * pictureWidth / pictureHeight;
  }
  return {static_cast<int32_t>((areaWidth - width) / 2), static_cast<int32_t>((areaHeight - height) / 2),
          static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

Point MapToPicture(const PictureLayout& layout, int32_t pictureWidth, int32_t pictureHeight, int32_t x,
                   int32_t y) {
  // Avoids dividing by zero for an empty layout.
  if (layout.width <= 0 || layout.height <= 0) return {x, y};
  auto map = [](int32_t v, int32_t origin, int32_t shown, int32_t size) {
    int64_t offset = int64_t{v} - origin;
    // Floor division, so a point left of or above the picture maps outside it.
    int64_t scaled = offset * size;
    int64_t q = scaled / shown;
    // Division truncates towards zero, so an offset of -1 with size 640 shown at 1440 gives 0;
    // this step makes it -1.
    if (scaled % shown != 0 && scaled < 0) --q;
    return static_cast<int32_t>(q);
  };
  return {map(x, layout.x, layout.width, pictureWidth), map(y, layout.y, layout.height, pictureHeight)};
}

}  // namespace platform
