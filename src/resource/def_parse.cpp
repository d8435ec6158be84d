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

DEFELEM::~DEFELEM() {
  // Freed without recursion, for the same reason the parser keeps its open arrays on a list.
  std::vector<std::unique_ptr<DEFELEM>> pending = std::move(children);
  while (!pending.empty()) {
    std::unique_ptr<DEFELEM> element = std::move(pending.back());
    pending.pop_back();
    for (auto& child : element->children) pending.push_back(std::move(child));
    element->children.clear();
  }
}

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
  ParseElements(target);
}

void DefParse::ParseElements(DEFELEM& section) {
  // The arrays still open, innermost last. They are kept here rather than on the call stack, so a
  // damaged file nesting braces without end cannot exhaust the stack.
  std::vector<DEFELEM*> open{&section};
  for (;;) {
    int c = SkipBlanks();
    if (c == 0) return;
    if (c == (open.size() == 1 ? ']' : '}')) {
      open.pop_back();
      if (open.empty()) return;
      continue;
    }
    std::string name;
    if (IsLetter(c)) {
      do {
        name += static_cast<char>(c);
        c = GetChar();
      } while (IsLetter(c) || IsDigit(c) || c == '_' || c == '-');
      PushBack(c);
      c = SkipBlanks();
      if (c == '=') c = SkipBlanks();
    }
    std::unique_ptr<DEFELEM> element;
    if (c == '{') {
      element = std::make_unique<DEFELEM>();
      element->flags = DEFELEM::kArray;
    } else {
      element = ParseScalar(c);
      if (!element) continue;  // nothing starts with `c`: the element is dropped, `c` consumed
    }
    element->name = std::move(name);
    DEFELEM* added = element.get();
    open.back()->children.push_back(std::move(element));
    if (added->flags == DEFELEM::kArray) open.push_back(added);
  }
}

// A string or an integer starting with `c`; null when `c` starts neither.
std::unique_ptr<DEFELEM> DefParse::ParseScalar(int c) {
  auto element = std::make_unique<DEFELEM>();
  if (IsQuote(c)) {
    ParseString(c, *element);
  } else if (IsDigit(c) || c == '-') {
    ParseInteger(c, *element);
  } else {
    return nullptr;
  }
  return element;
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
