#pragma once
// The process and its neighbours: where the executable lives, the current folder, ending the
// process, starting it again with other switches, and opening a link in the desktop's browser.
//
// No program is ever started through a shell: a link or a switch reaches the new program as one
// argument, whatever characters it holds. Tests install a ProcessLauncher and an exit handler that
// record what would have happened.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The executable's full path as the file system spells it (empty when it cannot be found).
std::string GetModulePath();

// The folder of a path, with its trailing '/' ("" for a bare name).
std::string FolderOf(const std::string& path);

// The current folder; relative paths resolve against it.
bool SetCurrentDirectory(const std::string& path);
std::string GetCurrentDirectory();

// Ends the process with `code`. An installed exit handler runs first; a handler that returns lets
// the process end as usual, so tests throw from it to unwind instead.
[[noreturn]] void ExitProcess(int code);
using ExitHandler = std::function<void(int code)>;
ExitHandler SetExitHandler(ExitHandler handler);

// What actually starts programs. argv[0] is the program: a name without '/' is looked up on PATH.
class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts the program beside this one, not waiting for it. False when it could not be started.
  virtual bool Spawn(const std::vector<std::string>& argv) = 0;
  // Replaces this process with the program; returns (false) only when that failed.
  virtual bool ReplaceProcess(const std::vector<std::string>& argv) = 0;
};

// Installs `launcher` (null restores the system one) and returns the previous (null for the system).
ProcessLauncher* SetProcessLauncher(ProcessLauncher* launcher);

// The launcher that really starts programs (posix_spawn and exec), whatever is installed.
ProcessLauncher& SystemProcessLauncher();

// Starts the executable again in place of this process, with the executable path as program and
// first argument and then `switches`. Returns only when the new program could not be started.
bool Relaunch(const std::string& executablePath, const std::vector<std::string>& switches);

// True for the schemes a link may open: http, https and mailto (any case).
bool IsOpenableUrl(std::string_view url);

// Opens a CP932 link with the desktop's default handler (xdg-open). Refuses every other scheme and
// text with control characters. True when the handler was started.
bool OpenUrl(std::string_view cp932Url);

}  // namespace platform
