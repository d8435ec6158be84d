#pragma once
// Fixture writers for the resource tests: archives of every version, stored or zlib-packed entries,
// folder trees, and the same files laid out as a plain folder on disk.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ArchiveFile {
  std::string path;  // '/' between folders (version 3 keeps the whole path as one name)
  std::string data;
  bool packed = false;
};

struct ArchiveImage {
  std::string bytes;
  uint32_t recordSize = 0;
  uint32_t directoryOffset = 0;
  std::map<std::string, uint32_t> recordOf;  // path (or folder path) -> record index; "" is the root

  // Offset of a field of record `index`: 0 first sector, 1 stored size, 2 unpacked size, -1 the
  // version-6 name offset.
  uint32_t FieldOffset(uint32_t index, int field) const;
  void Put32(uint32_t offset, uint32_t value);
};

// The bytes of an archive of `version` (3 to 6), low byte `versionLow` (1 marks a scrambled one).
ArchiveImage BuildArchive(int version, const std::vector<ArchiveFile>& files, uint8_t versionLow = 0);

std::string Deflate(const std::string& data);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

// Writes each file under `root`, making folders as needed.
void WriteFolderTree(const std::string& root, const std::vector<ArchiveFile>& files);

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testsupport
