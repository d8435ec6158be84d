/*
 * Interns names in reference-counted entries kept in linked tables. Intern looks a name up with
 * Find and either raises its count or links a new entry at the tail, so each Intern needs one
 * matching Release. The last Release deletes the entry, whose node destructor takes it out of the
 * table.
 */
#include "script/names.h"

#include <cstring>

namespace {

char FoldAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldAscii(*a) != FoldAscii(*b)) return false;
    // Both bytes are equal here, so one test for the terminator ends both strings.
    if (*a == '\0') return true;
  }
}

void UpperAsciiInPlace(std::string& name) {
  for (char& c : name) c = FoldAscii(c);
}

std::string UpperAscii(std::string name) {
  UpperAsciiInPlace(name);
  return name;
}

NameEntry::NameEntry(const char* text) {
  const std::size_t length = std::strlen(text);
  name = new char[length + 1];
  std::memcpy(name, text, length + 1);
}

NameEntry::~NameEntry() {
  delete[] name;
}

uint32_t NameEntry::Release() {
  // Without this test a count of 0 would wrap to 4294967295.
  if (refCount == 0) return 0;
  if (--refCount != 0) return refCount;
  delete this;
  return 0;
}

NameEntry* NameTable::Find(const char* text) const {
  for (ListNode* node = head; node; node = node->next) {
    auto* entry = static_cast<NameEntry*>(node);
    if (exact ? std::strcmp(entry->name, text) == 0 : EqualNoCase(entry->name, text)) return entry;
  }
  return nullptr;
}

NameEntry* NameTable::Intern(const char* text) {
  if (NameEntry* entry = Find(text)) {
    ++entry->refCount;
    return entry;
  }
  auto* entry = new NameEntry(text);
  Insert(nullptr, entry);
  return entry;
}

NameTable& ExpressionNames() {
  static NameTable* table = new NameTable(0);
  return *table;
}

NameTable& ArgumentNames() {
  static NameTable* table = new NameTable(0);
  return *table;
}
