/*
 * Writes go through stdio to a uniquely named file beside the target, and failed_ collects write
 * errors until Commit decides between rename and removal. An empty tempPath_ means nothing is left
 * to unlink, which lets the destructor call Discard even after a successful Commit.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

ReplacingFile::ReplacingFile(const std::string& path) : path_(path) {
  tempPath_ = path + ".XXXXXX";
  int fd = mkostemp(tempPath_.data(), O_CLOEXEC);
  if (fd < 0) {
    tempPath_.clear();
    return;
  }
  // Keep the permissions of the file being replaced; a new file gets the usual ones.
  struct stat old;
  if (stat(path.c_str(), &old) == 0) {
    fchmod(fd, old.st_mode & 07777);
  } else {
    // The mask can only be read by setting it, so it is put straight back; with 022 a new file
    // gets 0644.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  file_ = fdopen(fd, "wb");
  if (!file_) {
    close(fd);
    Discard();
  }
}

ReplacingFile::~ReplacingFile() {
  Discard();
}

bool ReplacingFile::Write(std::string_view bytes) {
  if (!file_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  return !failed_;
}

bool ReplacingFile::Commit() {
  if (!file_) return false;
  bool ok = !failed_ && !std::ferror(file_) && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  // The stream is closed whatever ok says, as closing can itself report a late write error.
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok && std::rename(tempPath_.c_str(), path_.c_str()) == 0) {
    tempPath_.clear();
    return true;
  }
  Discard();
  return false;
}

void ReplacingFile::Discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  ReplacingFile file(path);
  return file.Write(bytes) && file.Commit();
}

}  // namespace platform
