#pragma once
// Small services the whole program uses: the pseudo-random generator, the path splitter and
// rebuilder, message boxes with printf formatting, whole-file loading and rectangle helpers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script/errors.h"

namespace platform {
class Window;
}

// The generator: state = state * 214013 + 2531011 (mod 2^32); results are bits 16 to 30 of the new
// state. The state is 1 at process start.
void Rand_Seed(uint32_t seed);
int32_t Rand_Next();

// Splits `path` into drive, directory, file name and extension, replaces each part for which a text
// is given (an empty text removes it) and joins them again: a "." goes before an extension that
// lacks one, a separator after a directory that lacks one. Double-byte characters are kept whole, so
// a 0x5C trail byte is never taken for a separator.
std::string MakePathFrom(const char* path, const char* drive, const char* directory, const char* fileName,
                         const char* extension);

// Formats the text and shows it in a message box with an OK button; returns the box's answer.
int MessageBoxf(platform::Window* owner, const char* title, const char* format, ...) VELDRAN_PRINTF(3, 4);

// The file's bytes, or nothing when it cannot be opened for reading. An empty file gives an empty
// buffer.
std::optional<std::vector<uint8_t>> LoadFile(const std::string& path);

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  // left + (right - left) / 2 and likewise for y, the division truncating toward zero.
  void GetCenter(Point& out) const;
  // Moves the rectangle so that its centre, as GetCenter computes it, lands on (x, y).
  void MoveCenterTo(int32_t x, int32_t y);
};

// The index of the first rectangle that contains the point, edges included on all four sides; -1
// when none does or count is below 1.
int32_t FindRectAt(const Rect* rects, int32_t count, int32_t x, int32_t y);
