/*
 * Gives a test its own scratch folder for the lifetime of an object, plus helpers to read and
 * write whole files as binary strings. The folder is created on construction and deleted with its
 * contents on destruction, so paths taken from it are useful only while the object lives.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it afterwards.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veldran-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // Restores owner rights on the folder itself, since entries can't be removed from one a test
    // made read-only. The error_code overloads report failures without throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Names of the entries in the folder, sorted.
  std::string Listing() const {
    std::string names;
    std::vector<std::string> sorted;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      sorted.push_back(entry.path().filename().string());
    }
    // Directory iteration order is unspecified; sorting makes results comparable. Entries b and a
    // give "a;b;".
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& name : sorted) names += name + ";";
    return names;
  }

 private:
  std::string path_;
};

// A file that can't be opened yields an empty string, just like an empty file.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace test
