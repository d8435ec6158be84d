#pragma once
// The debugger output of the runtime. Many results that matter to a title's author (script errors
// with their lines, load and restart notices) are debug lines, so the sink is replaceable: by default
// it writes to stderr as UTF-8, and tests capture the raw CP932 bytes.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Writes CP932 text to the current sink. Safe to call from any thread.
void DebugWrite(std::string_view cp932Text);

using DebugSink = std::function<void(std::string_view cp932Text)>;

// Replaces the sink (an empty function restores the stderr sink) and returns the previous one.
DebugSink SetDebugSink(DebugSink sink);

// Collects everything written to the debug output while it lives; restores the previous sink after.
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::string Text() const;  // the captured CP932 bytes
  void Clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
  DebugSink previous_;
};

}  // namespace platform
