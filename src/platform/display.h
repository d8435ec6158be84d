#pragma once
// Display modes and full screen. Full screen is the desktop's own mode with the picture scaled to
// fit, aspect kept and letterboxed; leaving it puts the window back where it was.

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace platform {

struct DisplayMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t refreshRate = 0;  // Hz, 0 when unknown
  bool operator==(const DisplayMode&) const = default;
};

std::vector<DisplayMode> GetDisplayModes();

// Returns false (and changes nothing) when the switch fails.
bool SetFullScreen(WindowHandle window, bool fullScreen);
bool IsFullScreen(WindowHandle window);

// The picture's place in the window's drawable area: scaled and centred in full screen, below the
// menu bar in a window.
struct PictureLayout {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};
PictureLayout FitPicture(int32_t pictureWidth, int32_t pictureHeight, int32_t areaWidth, int32_t areaHeight);
// Maps a point of the drawable area to picture pixels (may fall outside the picture).
Point MapToPicture(const PictureLayout& layout, int32_t pictureWidth, int32_t pictureHeight, int32_t x,
                   int32_t y);

}  // namespace platform
