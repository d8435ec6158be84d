// DEF texts of any bytes: the parser must stop at the terminating zero and never overflow.
#include <cstdint>
#include <string>

#include "resource/def_parse.h"
#include "script/errors.h"

namespace {

void Walk(DEFELEM* element, int depth) {
  if (depth > 64) return;
  for (int i = 0; i < element->GetCount(); ++i) Walk(element->GetArray(i), depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated by std::string
  DefParse parser;
  parser.Parse(text.c_str());
  for (auto& section : parser.Sections()) Walk(section.get(), 0);
  try {
    parser.GetSection("ANIM")->GetName("anim");
  } catch (const ExceptionHandle&) {
  }
  return 0;
}
