/*
 * Routes debug text under one mutex to a replaceable process-wide sink, or to stderr while that is
 * empty, and lets DebugCapture swap in a sink of its own until it is destroyed.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/text_encoding.h"

namespace platform {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

DebugSink& CurrentSink() {
  static DebugSink sink;
  return sink;
}

void WriteToStderr(std::string_view cp932Text) {
  std::string utf8 = Cp932ToUtf8(cp932Text);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void DebugWrite(std::string_view cp932Text) {
  std::lock_guard lock(SinkMutex());
  if (CurrentSink()) {
    // The sink runs under the mutex, so it must not call DebugWrite or SetDebugSink itself.
    CurrentSink()(cp932Text);
  } else {
    WriteToStderr(cp932Text);
  }
}

DebugSink SetDebugSink(DebugSink sink) {
  std::lock_guard lock(SinkMutex());
  DebugSink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

struct DebugCapture::State {
  mutable std::mutex mutex;
  std::string text;
};

DebugCapture::DebugCapture() : state_(std::make_shared<State>()) {
  // The lambda shares ownership of the state, so a copy of the sink that outlives the capture
  // still has a buffer to append to.
  std::shared_ptr<State> state = state_;
  previous_ = SetDebugSink([state](std::string_view text) {
    std::lock_guard lock(state->mutex);
    state->text.append(text);
  });
}

DebugCapture::~DebugCapture() { SetDebugSink(std::move(previous_)); }

std::string DebugCapture::Text() const {
  std::lock_guard lock(state_->mutex);
  return state_->text;
}

void DebugCapture::Clear() {
  std::lock_guard lock(state_->mutex);
  state_->text.clear();
}

}  // namespace platform
