#pragma once
// Recorders for tests and the headless backend: what would have been started, and the exit code a
// run would have ended with, without starting or ending anything.

#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

// Records every spawn and process replacement while it lives; `result` is what they report.
class LaunchRecorder : public ProcessLauncher {
 public:
  LaunchRecorder() : previous_(SetProcessLauncher(this)) {}
  ~LaunchRecorder() override { SetProcessLauncher(previous_); }
  LaunchRecorder(const LaunchRecorder&) = delete;
  LaunchRecorder& operator=(const LaunchRecorder&) = delete;

  bool Spawn(const std::vector<std::string>& argv) override {
    spawned.push_back(argv);
    return result;
  }
  bool ReplaceProcess(const std::vector<std::string>& argv) override {
    replaced.push_back(argv);
    return result;
  }

  std::vector<std::vector<std::string>> spawned;
  std::vector<std::vector<std::string>> replaced;
  bool result = true;

 private:
  ProcessLauncher* previous_;
};

// Thrown in place of ending the process while an ExitRecorder lives.
struct ProcessExit {
  int code;
};

// Turns ExitProcess into a thrown ProcessExit, so the caller's stack unwinds and a test goes on. The
// codes are kept as well, for a run whose caller swallows the exception on its way out.
class ExitRecorder {
 public:
  ExitRecorder()
      : previous_(SetExitHandler([this](int code) {
          codes.push_back(code);
          throw ProcessExit{code};
        })) {}
  ~ExitRecorder() { SetExitHandler(std::move(previous_)); }
  ExitRecorder(const ExitRecorder&) = delete;
  ExitRecorder& operator=(const ExitRecorder&) = delete;

  std::vector<int> codes;

 private:
  ExitHandler previous_;
};

}  // namespace platform
