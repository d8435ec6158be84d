#include "platform/path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text_encoding.h"

namespace platform {
namespace {

std::string FoldAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// Folded name -> name on disk, per folder. A folder holding several names that fold alike maps to
// the smallest of them, so the choice does not depend on the order the system lists them in.
class ListingCache {
 public:
  // The name on disk in `folder` that folds like `name`, or "" when there is none.
  std::string Find(const std::string& folder, const std::string& name) {
    std::string key = FoldAscii(name);
    std::lock_guard lock(mutex_);
    auto found = listings_.find(folder);
    if (found != listings_.end()) {
      auto entry = found->second.find(key);
      if (entry != found->second.end()) return entry->second;
    }
    // A miss may be a file created since the folder was listed: list it again once.
    auto& listing = listings_[folder] = List(folder);
    auto entry = listing.find(key);
    return entry == listing.end() ? std::string() : entry->second;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    listings_.clear();
  }

 private:
  static std::map<std::string, std::string> List(const std::string& folder) {
    std::map<std::string, std::string> listing;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return listing;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      auto [it, inserted] = listing.emplace(FoldAscii(name), name);
      if (!inserted && name < it->second) it->second = name;
    }
    closedir(dir);
    return listing;
  }

  std::mutex mutex_;
  std::unordered_map<std::string, std::map<std::string, std::string>> listings_;
};

ListingCache& Cache() {
  static ListingCache cache;
  return cache;
}

// Splits on '\' and '/', never on the second byte of a double-byte character.
std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsCp932LeadByte(c) && i + 1 < path.size()) {
      parts.back() += path.substr(i, 2);
      ++i;
    } else if (c == '\\' || c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(c);
    }
  }
  return parts;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string ResolvePath(std::string_view cp932Path) {
  std::vector<std::string> parts = SplitComponents(cp932Path);
  std::string result;
  bool resolving = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part = Cp932ToUtf8(parts[i]);
    if (i > 0) result += '/';
    if (part.empty() || part == "." || part == "..") {
      result += part;
      continue;
    }
    if (resolving && !Exists(result + part)) {
      std::string folder = result.empty() ? "." : result;
      std::string onDisk = Cache().Find(folder, part);
      if (onDisk.empty()) {
        resolving = false;
      } else {
        part = onDisk;
      }
    }
    result += part;
  }
  return result;
}

void ForgetPathCache() {
  Cache().Clear();
}

}  // namespace platform
