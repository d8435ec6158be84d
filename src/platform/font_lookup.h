#pragma once
// Which face file stands in for a face name (internal to the font code).

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct FaceChoice {
  std::string path;
  int index = 0;
  // The name is one of the two Japanese system faces: size the stand-in with its em as tall as the
  // cell and report ascent and descent as 220:36.
  bool emIsCell = false;
};

// The face for a CP932 face name: the face of that family when one is installed, IPAGothic or
// IPAMincho for the two Japanese system names, a Japanese default for anything else. Empty when not
// even a default face exists. Results are remembered per name.
std::optional<FaceChoice> FindFace(std::string_view cp932FaceName);

}  // namespace platform
