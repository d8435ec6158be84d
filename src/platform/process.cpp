/*
 * Finds the executable and the current folder, ends the process, and starts programs through a
 * replaceable launcher. Relaunch and OpenUrl build an argument list and hand it to Launcher(),
 * which picks the installed launcher or, when none is set, the system one built on posix_spawnp
 * and execvp. The launcher pointer is atomic and the exit handler sits behind a mutex, so either
 * can be swapped while other threads run. The functions here report failure by false or an empty
 * string.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/text_encoding.h"

extern char** environ;

namespace platform {
namespace {

// The pointers borrow the strings in argv, so argv must outlive the result unchanged. The closing
// null marks the end of the list for exec.
std::vector<char*> ArgvPointers(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  pointers.reserve(argv.size() + 1);
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

class SystemLauncher : public ProcessLauncher {
 public:
  bool Spawn(const std::vector<std::string>& argv) override {
    if (argv.empty()) return false;
    std::vector<char*> pointers = ArgvPointers(argv);
    // The started program reads nothing of ours: its input is /dev/null.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    // posix_spawnp returns the error number itself rather than setting errno, hence the test of
    // its result.
    int error = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    // Reap it when it ends so no zombie is left; nobody waits for its result.
    std::thread([pid] {
      int status = 0;
      // A signal can interrupt the wait (EINTR), which is retried; any other failure ends the
      // thread.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }

  bool ReplaceProcess(const std::vector<std::string>& argv) override {
    if (argv.empty()) return false;
    std::vector<char*> pointers = ArgvPointers(argv);
    std::fflush(nullptr);  // what is buffered would be lost with this process image
    execvp(pointers[0], pointers.data());
    // Reached only when execvp failed, since a successful call does not return.
    return false;
  }
};

SystemLauncher g_systemLauncher;
std::atomic<ProcessLauncher*> g_launcher{nullptr};

// Null in g_launcher stands for the system launcher. An installed one is borrowed, so it must
// outlive its installation.
ProcessLauncher& Launcher() {
  ProcessLauncher* installed = g_launcher.load(std::memory_order_acquire);
  return installed ? *installed : g_systemLauncher;
}

std::mutex g_exitMutex;
ExitHandler g_exitHandler;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string GetModulePath() {
  std::string path(256, '\0');
  for (;;) {
    ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    // readlink cuts silently at the buffer size, so a completely full buffer counts as cut and is
    // doubled: 256 bytes read into 256 means another try with 512.
    if (static_cast<size_t>(length) < path.size()) {
      path.resize(static_cast<size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool SetCurrentDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0;
}

std::string GetCurrentDirectory() {
  std::string path(256, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return {};
    path.resize(path.size() * 2);
  }
  path.resize(path.find('\0'));
  return path;
}

void ExitProcess(int code) {
  ExitHandler handler;
  {
    // The handler is copied and the lock released before it runs, because it may throw or call
    // SetExitHandler, which takes the same non-recursive mutex.
    std::lock_guard lock(g_exitMutex);
    handler = g_exitHandler;
  }
  if (handler) handler(code);
  std::exit(code);
}

ExitHandler SetExitHandler(ExitHandler handler) {
  std::lock_guard lock(g_exitMutex);
  ExitHandler previous = std::move(g_exitHandler);
  g_exitHandler = std::move(handler);
  return previous;
}

ProcessLauncher& SystemProcessLauncher() {
  return g_systemLauncher;
}

ProcessLauncher* SetProcessLauncher(ProcessLauncher* launcher) {
  return g_launcher.exchange(launcher, std::memory_order_acq_rel);
}

bool Relaunch(const std::string& executablePath, const std::vector<std::string>& switches) {
  if (executablePath.empty()) return false;
  std::vector<std::string> argv;
  argv.push_back(executablePath);
  argv.insert(argv.end(), switches.begin(), switches.end());
  return Launcher().ReplaceProcess(argv);
}

bool IsOpenableUrl(std::string_view url) {
  return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ||
         StartsWithNoCase(url, "mailto:");
}

bool OpenUrl(std::string_view cp932Url) {
  if (!IsOpenableUrl(cp932Url)) return false;
  for (unsigned char c : cp932Url) {
    // The unsigned type lets bytes from 0x80 up, such as CP932 lead bytes, pass this test.
    if (c < 0x20 || c == 0x7f) return false;
  }
  return Launcher().Spawn({"xdg-open", Cp932ToUtf8(cp932Url)});
}

}  // namespace platform
