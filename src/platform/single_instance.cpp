#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

uint64_t Fnv1a64(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string DefaultLockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return runtime;
  return "/tmp";
}

}  // namespace

std::string SingleInstanceGuard::LockFileName(const std::string& executablePath) {
  // The uid keeps users of a shared /tmp apart; the hash keeps two installed copies apart.
  char name[64];
  std::snprintf(name, sizeof name, "veldran-%u-%016" PRIx64 ".lock", static_cast<unsigned>(getuid()),
                Fnv1a64(executablePath));
  return name;
}

SingleInstanceGuard::SingleInstanceGuard(const std::string& executablePath, const std::string& lockFolder) {
  std::string folder = lockFolder.empty() ? DefaultLockFolder() : lockFolder;
  if (folder.back() != '/') folder += '/';
  lockPath_ = folder + LockFileName(executablePath);
  // No symlink following and no inheritance: a child (a browser opened for a link) must not keep
  // the guard alive after we end.
  fd_ = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    result_ = InstanceGuardResult::kFailed;
    return;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    result_ = InstanceGuardResult::kAcquired;
    return;
  }
  result_ = errno == EWOULDBLOCK ? InstanceGuardResult::kAlreadyHeld : InstanceGuardResult::kFailed;
  close(fd_);
  fd_ = -1;
}

SingleInstanceGuard::~SingleInstanceGuard() {
  Release();
}

void SingleInstanceGuard::Release() {
  if (fd_ < 0) return;
  // The file stays: removing it would let a third process lock a new file while a second still
  // waits on the old one.
  close(fd_);
  fd_ = -1;
}

}  // namespace platform
