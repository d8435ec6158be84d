#pragma once
// The settings file: an .ini text read and written the way the Windows profile functions do it, so
// a player's file moves between systems unchanged. Section and key names compare without regard to
// ASCII case (double-byte characters compare exactly); values are trimmed of blanks and of one pair
// of enclosing quotes and kept as CP932 bytes. Lines may end in CR LF, LF or CR; every line is
// written back with CR LF. Writing changes one key's line (or adds it, or adds its section) and
// keeps every other line, comments and blank lines included, in its place.

#include <string>
#include <string_view>
#include <vector>

class IniFile {
 public:
  // The longest value a read returns, in bytes (the profile functions' 256-byte buffer).
  static constexpr size_t kMaxValueBytes = 255;

  IniFile() = default;
  // Reads `path`; a file that is missing or cannot be read gives an empty profile. `unreadable`,
  // when given, tells the second case apart, so that a writer never replaces a file it could not read.
  static IniFile Load(const std::string& path, bool* unreadable = nullptr);
  static IniFile Parse(std::string_view text);

  // The value of `key` in `section`, or `defaultValue` when either is missing. Cut to
  // kMaxValueBytes on a character boundary.
  std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

  // Sets `key` in `section` to `value`, adding the key after the section's last key, or the
  // section at the end. False, and nothing changed, for a name or value that would break the file's
  // lines (a line break, or '=' / ']' in a name).
  bool SetString(std::string_view section, std::string_view key, std::string_view value);

  // The whole text, every line ended by CR LF.
  std::string Text() const;
  // Writes the text by replacing the file (temporary file and rename).
  bool Save(const std::string& path) const;

 private:
  struct KeyLine {
    size_t line;
    std::string_view name;
    std::string_view value;
  };
  // Index of the header line of the first section named `section`, or npos.
  size_t FindSection(std::string_view section) const;
  // The key lines of the section whose header is at `header`.
  std::vector<KeyLine> KeysOf(size_t header) const;

  std::vector<std::string> lines_;  // without their line ends
};
