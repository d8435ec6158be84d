/*
 * Converts colours to and from a packed word in integer arithmetic: hue in degrees from bit 16 up,
 * lightness in bits 8 to 15, saturation in the low byte.
 */
#include "gfx/blend_tables.h"

#include <algorithm>

uint32_t RgbToHls(Color32 c) {
  const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int l = (mx + mn) / 2;
  if (mx == mn) return static_cast<uint32_t>(l) << 8;
  const int d = mx - mn;
  const int s = l < 128 ? d * 255 / (mx + mn) : d * 255 / (511 - mx - mn);
  int h;
  // The bases are 0, 120 and 240 degrees plus 360, which keeps the sum positive when the
  // difference is negative. Pure blue gives 600, reduced to 240, with lightness 127 and saturation
  // 255.
  if (r == mx)
    h = 360 + (g - b) * 60 / d;
  else if (g == mx)
    h = 480 + (b - r) * 60 / d;
  else
    h = 600 + (r - g) * 60 / d;
  if (h >= 360) h -= 360;
  return static_cast<uint32_t>(h) << 16 | static_cast<uint32_t>(l) << 8 | static_cast<uint32_t>(s);
}

namespace {

int HueChannel(int h, int m1, int m2) {
  // 34953 / 2^21 stands for a division by 60; the products stay within 32 bits.
  if (h < 60) return m1 + static_cast<int>((int64_t{h} * (m2 - m1) * 34953) >> 21);
  if (h < 180) return m2;
  if (h < 240) return m1 + static_cast<int>((int64_t{240 - h} * (m2 - m1) * 34953) >> 21);
  return m1;
}

}  // namespace

Color32 HlsToRgb(uint32_t hls) {
  const int hue = static_cast<int>(hls >> 16), l = (hls >> 8) & 0xFF, s = hls & 0xFF;
  // 32897 / 2^23 stands for a division by 255. Lightness 127 at saturation 255 gives m2 = 254 and
  // m1 = 0, so pure blue comes back as 254.
  const int m2 =
      l < 128 ? static_cast<int>((int64_t{s + 255} * l * 32897) >> 23) : l + s - (l * s + 127) / 255;
  const int m1 = 2 * l - m2;
  int hr = hue + 120;
  if (hr >= 360) hr -= 360;
  const int hb = hue < 120 ? hue + 240 : hue - 120;
  const auto channel = [&](int h) {
    return static_cast<uint32_t>(std::clamp(HueChannel(h, m1, m2), 0, 255));
  };
  return channel(hr) << 16 | channel(hue) << 8 | channel(hb);
}
