/*
 * Wraps POSIX descriptors for the resource code, turning failures into kInvalidHandle, UINT64_MAX
 * or a short count instead of exceptions. Each path goes through ResolvePath before it reaches the
 * system.
 */
#include "resource/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/path_resolver.h"

namespace resource {

int OpenForReading(std::string_view path) {
  std::string resolved = platform::ResolvePath(path);
  int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kInvalidHandle;
  // A read-only open also succeeds on a directory, so anything but a regular file is closed again
  // here.
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return kInvalidHandle;
  }
  // Entries are read in any order; tell the system not to read ahead of us.
  posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  return fd;
}

int CreateForWriting(std::string_view path, int reading) {
  std::string resolved = platform::ResolvePath(path);
  // Emptied only once it is known not to be the file being read.
  int fd = open(resolved.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return kInvalidHandle;
  struct stat target, source;
  // Device and inode identify the file itself, so a different spelling or a hard link to the
  // source is still recognised. O_TRUNC in the open above would have emptied it before this
  // comparison.
  bool same = reading >= 0 && fstat(fd, &target) == 0 && fstat(reading, &source) == 0 &&
              target.st_dev == source.st_dev && target.st_ino == source.st_ino;
  if (same || ftruncate(fd, 0) != 0) {
    close(fd);
    return kInvalidHandle;
  }
  return fd;
}

void CloseHandle(int handle) {
  if (handle >= 0) close(handle);
}

void DeleteFile(std::string_view path) {
  unlink(platform::ResolvePath(path).c_str());
}

uint64_t FileSize(int handle) {
  struct stat info;
  if (handle < 0 || fstat(handle, &info) != 0) return UINT64_MAX;
  return static_cast<uint64_t>(info.st_size);
}

// Uses pread, which leaves the descriptor's position alone. Asking for 100 bytes at offset 950 of
// a 1000-byte file reads 50, then gets 0 and returns 50.
uint32_t ReadAt(int handle, void* buffer, uint32_t count, uint64_t offset) {
  uint32_t done = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t got = pread(handle, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<uint32_t>(got);
  }
  return done;
}

}  // namespace resource
