#pragma once
// The SDL backend: one SDL window for the main window, its picture uploaded from the frame buffer and
// the menu bar, dialogs and message boxes drawn with ImGui (in IPAGothic, with the Japanese glyphs).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform::sdl {

struct Options {
  // Keep a copy of every presented frame (for checks and screenshots).
  bool keepPresentedFrames = false;
  // Called after each frame a modal loop presents, with the number of frames it has shown so far.
  std::function<void(WindowHandle modal, int frame)> onModalFrame;
};

// Initialises SDL video and ImGui and installs the backend on the calling thread (the UI thread).
// False, with the reason on the debug output, when there is no display to open.
bool Start(Options options = {});
void Stop();

struct Capture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first, menu bar included
};
// The whole SDL window as last presented (needs keepPresentedFrames).
Capture LastPresentedFrame();
// Writes a capture as a 32-bit BMP file.
bool SaveBmp(const Capture& capture, const std::string& utf8Path);

}  // namespace platform::sdl
