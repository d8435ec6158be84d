/*
 * Supplies random numbers, path rebuilding, formatted message boxes, file loading and rectangle
 * arithmetic. The random generator is the one part with state of its own, a single process-wide
 * word, so a given seed fixes the sequence for all callers together. Path rebuilding splits the
 * source in one forward scan over whole CP932 characters, swaps in the replacement parts and joins
 * the result. The rectangle code works in wider or unsigned integers to keep extreme coordinates
 * from overflowing.
 */
#include "script/utilities.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "script/debug_printf.h"

namespace {

uint32_t g_randState = 1;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Offsets of the byte after the last separator and of the last "." after it, walking whole
// characters so that a trail byte is never mistaken for either.
struct PathMarks {
  std::size_t afterDirectory = 0;
  std::size_t lastDot = std::string::npos;
};

PathMarks FindPathMarks(const std::string& path, std::size_t from) {
  PathMarks marks;
  marks.afterDirectory = from;
  for (std::size_t i = from; i < path.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(path[i]);
    if (platform::IsCp932LeadByte(byte) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (IsSeparator(path[i])) {
      // A separator also forgets any dot seen so far, since that dot belongs to a directory name:
      // "a.b/c" has no extension.
      marks.afterDirectory = i + 1;
      marks.lastDot = std::string::npos;
    } else if (path[i] == '.') {
      marks.lastDot = i;
    }
  }
  return marks;
}

// Scans from the front, because the last byte alone cannot tell a backslash from a trail byte with
// the value 0x5C.
bool EndsWithSeparator(const std::string& text) {
  std::size_t i = 0;
  bool last = false;
  while (i < text.size()) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (platform::IsCp932LeadByte(byte) && i + 1 < text.size()) {
      last = false;
      i += 2;
    } else {
      last = IsSeparator(text[i]);
      ++i;
    }
  }
  return last;
}

}  // namespace

void Rand_Seed(uint32_t seed) {
  g_randState = seed;
}

int32_t Rand_Next() {
  // The unsigned product wraps modulo 2^32. From state 1 the new state is 2745024, and its upper
  // half gives 41 as the first result.
  g_randState = g_randState * 214013u + 2531011u;
  return static_cast<int32_t>((g_randState >> 16) & 0x7FFF);
}

std::string MakePathFrom(const char* path, const char* drive, const char* directory, const char* fileName,
                         const char* extension) {
  std::string source = path ? path : "";
  std::string parts[4];
  std::size_t rest = 0;
  if (source.size() >= 2 && source[1] == ':' &&
      !platform::IsCp932LeadByte(static_cast<unsigned char>(source[0]))) {
    parts[0] = source.substr(0, 2);
    rest = 2;
  }
  // "C:\dir\a.b.txt" splits into "C:", "\dir\", "a.b" and ".txt"; only the last dot starts the
  // extension, and the dot stays with it.
  PathMarks marks = FindPathMarks(source, rest);
  parts[1] = source.substr(rest, marks.afterDirectory - rest);
  if (marks.lastDot != std::string::npos) {
    parts[2] = source.substr(marks.afterDirectory, marks.lastDot - marks.afterDirectory);
    parts[3] = source.substr(marks.lastDot);
  } else {
    parts[2] = source.substr(marks.afterDirectory);
  }
  // A null pointer keeps the part from the source, whereas an empty text overwrites it with
  // nothing.
  const char* replacements[4] = {drive, directory, fileName, extension};
  for (int i = 0; i < 4; ++i)
    if (replacements[i]) parts[i] = replacements[i];

  std::string out;
  if (!parts[0].empty()) {
    // Only the first character of the drive is used, so "D" and "D:" both give "D:".
    out += parts[0][0];
    out += ':';
  }
  if (!parts[1].empty()) {
    out += parts[1];
    if (!EndsWithSeparator(parts[1])) out += '\\';
  }
  out += parts[2];
  if (!parts[3].empty()) {
    if (parts[3][0] != '.') out += '.';
    out += parts[3];
  }
  return out;
}

int MessageBoxf(platform::Window* owner, const char* title, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  return platform::ShowMessageBox(owner, text, title ? title : "", platform::kMbOk);
}

std::optional<std::vector<uint8_t>> LoadFile(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) {
    long length = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    if (length > 0) {
      bytes.resize(static_cast<std::size_t>(length));
      // Shrinks the buffer to what was really read, so a short read leaves no zero bytes at the
      // end.
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    }
  }
  // A file that opens but reports no positive length, or cannot be positioned at its end, also
  // gives an empty buffer.
  return bytes;
}

void Rect::GetCenter(Point& out) const {
  // The difference of two 32-bit edges can need 33 bits, hence the 64-bit step.
  out.x = static_cast<int32_t>(left + (static_cast<int64_t>(right) - left) / 2);
  out.y = static_cast<int32_t>(top + (static_cast<int64_t>(bottom) - top) / 2);
}

void Rect::MoveCenterTo(int32_t x, int32_t y) {
  Point centre;
  GetCenter(centre);
  // Both edges of an axis get the same wrapping shift, which preserves the size. Edges 0 and 5
  // have centre 2; moving it to 10 shifts by 8 and gives 8 and 13.
  int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(centre.x));
  int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(centre.y));
  left = static_cast<int32_t>(static_cast<uint32_t>(left) + static_cast<uint32_t>(dx));
  right = static_cast<int32_t>(static_cast<uint32_t>(right) + static_cast<uint32_t>(dx));
  top = static_cast<int32_t>(static_cast<uint32_t>(top) + static_cast<uint32_t>(dy));
  bottom = static_cast<int32_t>(static_cast<uint32_t>(bottom) + static_cast<uint32_t>(dy));
}

int32_t FindRectAt(const Rect* rects, int32_t count, int32_t x, int32_t y) {
  // Where rectangles overlap, the lowest index wins, so the array order acts as a priority.
  for (int32_t i = 0; i < count; ++i) {
    const Rect& r = rects[i];
    if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) return i;
  }
  return -1;
}
