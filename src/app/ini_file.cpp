/*
 * Holds an .ini text as a plain list of lines and answers each read or write by scanning it, with
 * no index to keep in step. Load reads the bytes and Parse cuts them into lines_; FindSection then
 * locates a header and KeysOf lists the key lines below it, for GetString and SetString alike. The
 * views KeysOf returns point into lines_, so they must not be used once those lines change. A
 * change reaches the disk only through Save.
 */
#include "app/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "app/text_compare.h"
#include "platform/file_replace.h"
#include "platform/text_encoding.h"

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsCBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsCBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The name of a section header line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  // The last ']' closes the name and text after it is ignored: "[A]B] x" gives "A]B".
  size_t close = line.find_last_of(']');
  if (close == std::string_view::npos || close == 0) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

std::string Joined(std::string_view a, std::string_view b, std::string_view c) {
  std::string line;
  line.reserve(a.size() + b.size() + c.size());
  line.append(a).append(b).append(c);
  return line;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos || text.find('\0') != std::string_view::npos;
}

}  // namespace

IniFile IniFile::Load(const std::string& path, bool* unreadable) {
  if (unreadable) *unreadable = false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    // errno still holds fopen's reason here; a file that does not exist is an empty profile, not
    // an unreadable one.
    if (unreadable) *unreadable = errno != ENOENT;
    return IniFile();
  }
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // The stream's error flag must be read before fclose. A read that broke off midway yields no
  // lines rather than part of a profile.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    if (unreadable) *unreadable = true;
    return IniFile();
  }
  return Parse(text);
}

IniFile IniFile::Parse(std::string_view text) {
  IniFile ini;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      ini.lines_.emplace_back(text.substr(start));
      break;
    }
    ini.lines_.emplace_back(text.substr(start, end - start));
    // CR LF is one line end, so "a\r\n\r\nb" gives "a", "" and "b". A line end that closes the
    // text adds no empty line.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return ini;
}

size_t IniFile::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::optional<std::string_view> name = SectionName(lines_[i]);
    if (name && EqualsNoCase(*name, Trim(section))) return i;
  }
  return std::string::npos;
}

std::vector<IniFile::KeyLine> IniFile::KeysOf(size_t header) const {
  std::vector<KeyLine> keys;
  for (size_t i = header + 1; i < lines_.size() && !SectionName(lines_[i]); ++i) {
    std::string_view line = Trim(lines_[i]);
    if (line.empty() || line.front() == ';') continue;
    // Only the first '=' splits: "A=B=C" has the name A and the value B=C.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    keys.push_back(KeyLine{i, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))});
  }
  return keys;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
  std::string_view value = defaultValue;
  size_t header = FindSection(section);
  if (header != std::string::npos) {
    for (const KeyLine& k : KeysOf(header)) {
      if (!EqualsNoCase(k.name, Trim(key))) continue;
      value = k.value;
      // A lone quote character is kept, hence the two-byte minimum. Blanks inside the quotes
      // survive, since trimming came before.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
          value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      break;
    }
  }
  return std::string(value.substr(0, platform::Cp932PrefixLength(value, kMaxValueBytes)));
}

bool IniFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';' ||
      section.find(']') != std::string_view::npos) {
    return false;
  }
  size_t header = FindSection(section);
  if (header == std::string::npos) {
    lines_.push_back(Joined("[", section, "]"));
    lines_.push_back(Joined(key, "=", value));
    return true;
  }
  std::vector<KeyLine> keys = KeysOf(header);
  for (const KeyLine& k : keys) {
    // The first of duplicate keys is replaced, the same one GetString reads. Joined builds the new
    // line before the assignment overwrites the text k.name points into.
    if (EqualsNoCase(k.name, key)) {
      // The key keeps the spelling the file gave it.
      lines_[k.line] = Joined(k.name, "=", value);
      return true;
    }
  }
  // Blank lines and comments that close the section stay below the new key: with the header on 0,
  // keys on 1 and 2 and a blank on 3, it goes in at 3.
  size_t insertAt = keys.empty() ? header + 1 : keys.back().line + 1;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Joined(key, "=", value));
  return true;
}

std::string IniFile::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += "\r\n";
  }
  return text;
}

bool IniFile::Save(const std::string& path) const {
  return platform::ReplaceFileContents(path, Text());
}
