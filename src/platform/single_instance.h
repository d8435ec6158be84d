#pragma once
// The single-instance guard: one running copy per executable and user. It is an exclusive flock on
// a lock file whose name is made from the executable's path, in the user's runtime folder. The
// kernel drops the lock when the process ends however it ends, so a crash never leaves a stale
// guard behind.

#include <string>

namespace platform {

enum class InstanceGuardResult {
  kAcquired,     // this process is the only instance
  kAlreadyHeld,  // another process holds the guard
  kFailed,       // the lock file could not be made or locked
};

class SingleInstanceGuard {
 public:
  // Tries to take the guard for `executablePath`. `lockFolder` empty means $XDG_RUNTIME_DIR, or
  // /tmp when that is not set.
  explicit SingleInstanceGuard(const std::string& executablePath, const std::string& lockFolder = {});
  ~SingleInstanceGuard();  // releases the guard
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  InstanceGuardResult Result() const { return result_; }
  const std::string& LockFilePath() const { return lockPath_; }

  // Releases the guard early (before a relaunch).
  void Release();

  // The lock file's name for an executable path: the same path always gives the same name.
  static std::string LockFileName(const std::string& executablePath);

 private:
  std::string lockPath_;
  int fd_ = -1;
  InstanceGuardResult result_ = InstanceGuardResult::kFailed;
};

}  // namespace platform
