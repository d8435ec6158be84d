#include "resource/def_parse.h"

#include "script/errors.h"

namespace {

// Characters are signed bytes, so bytes of 0x80 and above are never letters or digits.
bool IsLetter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}
bool IsQuote(int c) {
  return c == '"' || c == '\'';
}

bool EqualsIgnoringAsciiCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == 0;
}

}  // namespace

DEFELEM* DEFELEM::GetName(const char* wanted) {
  for (auto& child : children) {
    if (!child->name.empty() && EqualsIgnoringAsciiCase(child->name, wanted)) return child.get();
  }
  ThrowFatal("defparse", 39, 0, "DEFELEM::GetName - Illegal Name %s -", wanted);
}

DEFELEM* DEFELEM::GetArray(int32_t index) {
  if (index < 0 || index >= GetCount())
    ThrowFatal("defparse", 55, 0, "DEFELEM::GetArray - Illegal Index %d -", index);
  return children[static_cast<size_t>(index)].get();
}

DEFELEM* DefParse::GetSection(const char* wanted) {
  for (auto& section : sections_) {
    if (EqualsIgnoringAsciiCase(section->text, wanted)) return section.get();
  }
  ThrowFatal("defparse", 424, 0, "DefParse::GetSection - Illegal Section %s -", wanted);
}

int DefParse::GetChar() {
  if (pushed_ != 0) {
    int c = pushed_;
    pushed_ = 0;
    return c;
  }
  int c = static_cast<signed char>(*cursor_);
  // The reader stays on the terminating zero, so every later read sees the end again.
  if (c != 0) ++cursor_;
  return c;
}

int DefParse::SkipBlanks() {
  for (;;) {
    int c = GetChar();
    if (IsBlank(c)) continue;
    if (c != ';') return c;
    do {
      c = GetChar();
    } while (c != '\n' && c != 0);
    if (c == 0) return 0;
  }
}

int32_t DefParse::Parse(const char* text) {
  sections_.clear();
  cursor_ = text ? text : "";
  pushed_ = 0;
  for (;;) {
    int c = SkipBlanks();
    if (c == '%' || c == 0) break;
    if (c == '[') ParseSection();
  }
  cursor_ = nullptr;
  return 1;
}

void DefParse::ParseSection() {
  auto section = std::make_unique<DEFELEM>();
  section->flags = DEFELEM::kSection;
  // The name runs to the next blank, so "[ANIM]" names a section "ANIM]".
  for (int c = SkipBlanks(); c != 0 && !IsBlank(c); c = GetChar()) section->text += static_cast<char>(c);
  DEFELEM& target = *section;
  sections_.push_back(std::move(section));
  for (int c = SkipBlanks(); c != ']' && c != 0; c = SkipBlanks()) {
    PushBack(c);
    if (auto element = ParseElement()) target.children.push_back(std::move(element));
  }
}

std::unique_ptr<DEFELEM> DefParse::ParseElement() {
  int c = SkipBlanks();
  if (!IsLetter(c)) return ParseValue(c);
  std::string name;
  do {
    name += static_cast<char>(c);
    c = GetChar();
  } while (IsLetter(c) || IsDigit(c) || c == '_' || c == '-');
  PushBack(c);
  c = SkipBlanks();
  if (c == '=') c = SkipBlanks();
  auto element = ParseValue(c);
  if (element) element->name = std::move(name);
  return element;
}

// A value starting with `c`; null (with `c` consumed) when `c` starts none.
std::unique_ptr<DEFELEM> DefParse::ParseValue(int c) {
  auto element = std::make_unique<DEFELEM>();
  if (c == '{') {
    ParseArray(*element);
  } else if (IsQuote(c)) {
    ParseString(c, *element);
  } else if (IsDigit(c) || c == '-') {
    ParseInteger(c, *element);
  } else {
    return nullptr;
  }
  return element;
}

void DefParse::ParseArray(DEFELEM& array) {
  array.flags = DEFELEM::kArray;
  for (int c = SkipBlanks(); c != '}' && c != 0; c = SkipBlanks()) {
    PushBack(c);
    if (auto element = ParseElement()) array.children.push_back(std::move(element));
  }
}

void DefParse::ParseString(int quote, DEFELEM& element) {
  element.flags = DEFELEM::kString;
  for (;;) {
    for (int c = GetChar(); c != quote && c != 0; c = GetChar()) element.text += static_cast<char>(c);
    int c = SkipBlanks();
    if (c != '+') {
      PushBack(c);
      return;
    }
    c = SkipBlanks();
    if (c != quote) {
      PushBack(c);
      return;
    }
  }
}

void DefParse::ParseInteger(int c, DEFELEM& element) {
  element.flags = DEFELEM::kInteger;
  bool negative = c == '-';
  if (negative) c = GetChar();
  // Accumulated unsigned, so a long run of digits wraps instead of overflowing.
  uint32_t value = 0;
  for (; IsDigit(c); c = GetChar()) value = value * 10 + static_cast<uint32_t>(c - '0');
  PushBack(c);
  element.value = static_cast<int32_t>(negative ? 0u - value : value);
}
