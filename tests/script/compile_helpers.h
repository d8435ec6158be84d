#pragma once
// Compiling snippets for the compiler tests, with a host that answers INCLUDE from a table.

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "script/script_state.h"
#include "statement_dump.h"

class FakeHost : public ScriptStateGroup {
 public:
  std::map<std::string, std::string> files;

  uintptr_t Request(uint32_t code, uintptr_t a, uintptr_t) override {
    if (code != kRequestIncludeText) return 0;
    auto it = files.find(reinterpret_cast<const char*>(a));
    if (it == files.end()) return 0;
    // A heap text the reader releases with free.
    char* copy = static_cast<char*>(std::malloc(it->second.size() + 1));
    std::memcpy(copy, it->second.data(), it->second.size());
    copy[it->second.size()] = '\0';
    return reinterpret_cast<uintptr_t>(copy);
  }
};

// The dump of a script that must compile, without the RETURN that ends every list.
inline std::string CompileDump(const std::string& source, ScriptStateGroup* group = nullptr) {
  std::unique_ptr<ScriptStateGroup> own;
  if (!group) {
    own = std::make_unique<ScriptStateGroup>();
    group = own.get();
  }
  group->Compile(source.c_str(), source.size() + 1, "test.txt");
  std::string dump = DumpStatements(*group);
  const std::string last = DumpStatement(*static_cast<ScriptState*>(group->tail)) + "\n";
  return dump.substr(0, dump.size() - last.size());
}
