#pragma once
// Cursor files: an icon directory of type 2 whose entries carry a hotspot, each image a BMP (XOR
// colour image of 1, 4, 8, 24 or 32 bits with an AND mask) or a PNG. The first entry is used.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace platform {

struct CursorImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hotX = 0;
  int32_t hotY = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first
};

std::optional<CursorImage> ParseCursorFile(std::string_view bytes);

// Loads a cursor file (CP932 path); null when it is missing or cannot be read.
CursorHandle LoadCursorFromFile(std::string_view cp932Path);
bool DestroyCursor(CursorHandle cursor);
// The image behind a loaded cursor; null for the arrow.
const CursorImage* GetCursorImage(CursorHandle cursor);

}  // namespace platform
