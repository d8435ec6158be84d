#pragma once
// Replacing a file the player keeps (save data, settings). The new contents go to a temporary file
// in the same folder, are flushed to the disk and then renamed over the old file, so at every
// moment the file is either the old one or the new one, never half of each: a full disk, a crash
// or a write error leaves the old file as it was.

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

class ReplacingFile {
 public:
  // Opens a temporary file beside `path` for binary writing. Check IsOpen.
  explicit ReplacingFile(const std::string& path);
  // Without a successful Commit the temporary file is removed and `path` is untouched.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // The temporary file, for fwrite, fseek and ftell; null when it could not be opened.
  std::FILE* File() const { return file_; }
  bool Write(std::string_view bytes);

  // Flushes, syncs and renames over the target. False (and the target untouched) when any write
  // since opening failed or any of these steps fails.
  bool Commit();

 private:
  void Discard();

  std::string path_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

// The whole contents at once.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace platform
