#pragma once
// DEF files: small texts of named sections holding integers, strings and nested arrays, which the
// animated faces and the picture commands read. Parsing never fails (malformed pieces are dropped);
// the lookups throw when what the title asks for is not there.
//
//   [SECTION  name = 1  text = "a" + "b"  list = {1, -2, {3}} ]   ; comment to the end of the line

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct DEFELEM {
  enum Flags : uint32_t { kInteger = 1, kString = 2, kArray = 4, kSection = 8 };

  uint32_t flags = 0;
  std::string name;                                // empty for an unnamed element (and for sections)
  int32_t value = 0;                               // an integer's value
  std::string text;                                // a string's text, or a section's name
  std::vector<std::unique_ptr<DEFELEM>> children;  // in file order

  DEFELEM() = default;
  ~DEFELEM();
  DEFELEM(const DEFELEM&) = delete;
  DEFELEM& operator=(const DEFELEM&) = delete;

  // The first named child called `name` (ASCII case ignored); throws when there is none.
  DEFELEM* GetName(const char* name);
  // The child at `index`, 0 being the first; throws outside 0 to count - 1.
  DEFELEM* GetArray(int32_t index);
  int32_t GetCount() const { return static_cast<int32_t>(children.size()); }
};

class DefParse {
 public:
  // Parses a NUL-terminated text; every string and name is copied. Returns 1.
  int32_t Parse(const char* text);
  void Clear() { sections_.clear(); }
  // The first section called `name` (ASCII case ignored); throws when there is none.
  DEFELEM* GetSection(const char* name);
  const std::vector<std::unique_ptr<DEFELEM>>& Sections() const { return sections_; }

 private:
  int GetChar();
  void PushBack(int c) { pushed_ = c; }
  int SkipBlanks();
  void ParseSection();
  // The elements of a section up to its ']', arrays (nested to any depth) included.
  void ParseElements(DEFELEM& section);
  std::unique_ptr<DEFELEM> ParseScalar(int c);
  void ParseString(int quote, DEFELEM& element);
  void ParseInteger(int c, DEFELEM& element);

  const char* cursor_ = nullptr;
  int pushed_ = 0;  // 0 = none
  std::vector<std::unique_ptr<DEFELEM>> sections_;
};
