/*
 * Gives each distinct text a stable number, its position in the list, by scanning from the head on
 * every request and appending on a miss.
 */
#include "script/string_pool.h"

#include <cstring>
#include <new>

#include "script/variable_table.h"

StringPoolEntry::StringPoolEntry(Pool& arena, std::string_view value)
    : arena_(arena), length_(static_cast<uint32_t>(value.size())) {
  text_ = static_cast<char*>(arena_.Alloc(length_ + 1));
  if (!text_) throw std::bad_alloc();
  std::memcpy(text_, value.data(), value.size());
  text_[length_] = '\0';
}

StringPoolEntry::~StringPoolEntry() {
  arena_.Free(text_);
}

int32_t StringPool::Intern(std::string_view value, int32_t ignoreCase) {
  int32_t index = 0;
  for (ListNode* node = head; node; node = node->next, ++index) {
    std::string_view text = static_cast<StringPoolEntry*>(node)->Text();
    if (ignoreCase ? NamesEqual(text, value) : text == value) return index;
  }
  // After a full walk, index equals the number of entries passed, which is the position the
  // appended entry takes.
  Insert(nullptr, new StringPoolEntry(arena_, value));
  return index;
}
