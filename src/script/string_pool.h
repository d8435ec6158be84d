#pragma once
// Interned texts in insertion order, their memory drawn from an arena; the listing writer numbers
// parameter names and variable names by their place in such a pool.

#include <cstdint>
#include <string_view>

#include "script/list.h"

class Pool;

class StringPoolEntry : public ListNode {
 public:
  StringPoolEntry(Pool& arena, std::string_view value);
  ~StringPoolEntry() override;

  std::string_view Text() const { return {text_, length_}; }

 private:
  Pool& arena_;
  char* text_ = nullptr;
  uint32_t length_ = 0;
};

class StringPool : public List {
 public:
  StringPool() : arena_(0x10000) {}
  ~StringPool() override { DeleteAll(); }

  // The index of the first entry equal to text (without regard to ASCII case when ignoreCase is
  // non-zero), or of a new entry appended with a copy of it.
  int32_t Intern(std::string_view value, int32_t ignoreCase);

 private:
  Pool arena_;
};
