#pragma once
// Interned names. Variable names in expressions and parameter names of arguments are kept once each,
// reference counted, in two process-wide tables that compare without regard to case.

#include <cstdint>
#include <string>

#include "script/list.h"

// ASCII-only, byte by byte, as every name of the script language is compared.
bool EqualNoCase(const char* a, const char* b);
// The name with its ASCII letters upper-cased, as the lexer delivers names.
void UpperAsciiInPlace(std::string& name);
std::string UpperAscii(std::string name);

class NameEntry : public ListNode {
 public:
  explicit NameEntry(const char* text);
  ~NameEntry() override;

  // Lowers the count and deletes the entry (leaving its table) at 0; a count already 0 stays 0.
  uint32_t Release();

  uint32_t refCount = 1;
  char* name;
};

class NameTable : public List {
 public:
  explicit NameTable(int exact) : exact(exact) {}

  NameEntry* Find(const char* text) const;
  // The entry of that name with its count raised, or a new one with count 1.
  NameEntry* Intern(const char* text);

  int exact;  // 0: names compare without regard to case
};

// Created on first use and kept for the life of the process, so nothing destroyed at exit can outlive
// the names it refers to.
NameTable& ExpressionNames();
NameTable& ArgumentNames();
