#pragma once
// Title paths to file-system paths. Titles were written for a file system that ignores case and
// separates folders with '\', and they name files in CP932; here every component is looked up
// ASCII-case-insensitively in its folder (the folder listings are cached) and the result is UTF-8.

#include <string>
#include <string_view>

namespace platform {

// Maps a title's path (CP932 bytes, '\' or '/' between components, any ASCII case) to the path to
// hand to the file system. Each component that exists under some case is replaced by its name on
// disk; from the first component that exists under no case the rest is kept as given (converted to
// UTF-8), so the result also names a file about to be created. A '\' that is the second byte of a
// double-byte character stays part of that character.
std::string ResolvePath(std::string_view cp932Path);

// Drops every cached folder listing (for a caller that renamed folders behind the resolver's back).
void ForgetPathCache();

}  // namespace platform
