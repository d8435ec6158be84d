// Compiles arbitrary bytes. Only ExceptionHandle may leave Compile; anything else, a sanitizer
// report or a leak is a finding. INCLUDE answers with the bytes of the name it was given, so the
// fuzzer controls the included texts as well.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "script/script_state.h"

namespace {

class EchoHost : public ScriptStateGroup {
 public:
  uintptr_t Request(uint32_t code, uintptr_t a, uintptr_t) override {
    if (code != kRequestIncludeText) return 0;
    const char* name = reinterpret_cast<const char*>(a);
    if (name[0] == '\0') return 0;  // an empty text would stand for a header it does not hold
    const std::size_t length = std::strlen(name);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, name, length + 1);
    return reinterpret_cast<uintptr_t>(copy);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = FuzzScriptText(data, size);
  EchoHost group;
  try {
    group.Compile(text.data(), text.size(), "fuzz.txt");
  } catch (const ExceptionHandle&) {
  }
  return 0;
}
