/*
 * Turns a ";"-separated folder text into list entries, and tries those entries in list order when
 * a bare name is not found as given. AddList ends every directory in a separator, so the lookup
 * can join directory and name by plain concatenation. The caller supplies the existence test, and
 * the short overload passes the installed script source.
 */
#include "script/search_path.h"

#include "script/script_services.h"

SearchPathList g_searchPaths;

int32_t SearchPathList::AddList(const std::string& text) {
  int32_t added = 0;
  std::string part;
  auto close = [&] {
    if (part.empty()) return;
    char last = part.back();
    // "bmp; se/" gives "bmp\" and "se/".
    if (last != '\\' && last != '/') part += '\\';
    auto* entry = new SearchPath;
    entry->SetDirectory(part);
    Insert(nullptr, entry);
    ++added;
    part.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == '\t') continue;
    if (c == ';') {
      close();
      continue;
    }
    part += c;
  }
  // The last part has no ";" behind it, so it is stored here; after a trailing ";" this adds
  // nothing.
  close();
  return added;
}

bool ResolveScriptPath(const EntryExists& exists, const std::string& name, std::string* out) {
  if (name.find_first_of("/\\") != std::string::npos) {
    if (out) *out = name;
    return exists(name);
  }
  if (exists(name)) {
    if (out) *out = name;
    return true;
  }
  for (ListNode* node = g_searchPaths.head; node; node = node->next) {
    std::string joined = static_cast<SearchPath*>(node)->directory + name;
    if (exists(joined)) {
      if (out) *out = joined;
      return true;
    }
  }
  return false;
}

bool ResolveScriptPath(const std::string& name, std::string* out) {
  return ResolveScriptPath([](const std::string& entry) { return Services().ScriptSourceHasEntry(entry); },
                           name, out);
}
