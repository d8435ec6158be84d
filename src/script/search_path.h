#pragma once
// The script search directories and file resolution through them. A title's scripts name pictures
// and sounds by bare names; SYSTEM STATUS PATH= lists the folders those names are looked up in.

#include <functional>
#include <string>

#include "script/list.h"

class SearchPath : public ListNode {
 public:
  void SetDirectory(const std::string& text) { directory = text; }

  std::string directory;  // ends in "\" or "/"
};

class SearchPathList : public TypedList {
 public:
  // Appends one entry per ";"-separated part of `text`; spaces and tabs are dropped wherever they
  // stand, empty parts add nothing, and each part gets a "\" unless it ends in a separator. Returns
  // the number of entries appended.
  int32_t AddList(const std::string& text);
};

// The process-wide search paths: emptied by every top-level start, refilled by SYSTEM STATUS PATH=.
extern SearchPathList g_searchPaths;

// Whether a source holds an entry of exactly this name.
using EntryExists = std::function<bool(const std::string& name)>;

// Finds `name` in a source: a name holding a separator is looked up only as given; a bare name as
// given, then joined to each search path in order. On success the found name goes to `out` (when
// given) and the result is true; otherwise `out` is left as it was.
bool ResolveScriptPath(const EntryExists& exists, const std::string& name, std::string* out);
// The same in the script source of the installed services.
bool ResolveScriptPath(const std::string& name, std::string* out);
