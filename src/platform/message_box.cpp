/*
 * Shows a message box through a replaceable handler, or writes it to stderr and answers at once
 * when none is set. The mutex guards only the handler slot, not the call.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "platform/text_encoding.h"

namespace platform {
namespace {

std::mutex& HandlerMutex() {
  static std::mutex mutex;
  return mutex;
}

MessageBoxHandler& CurrentHandler() {
  static MessageBoxHandler handler;
  return handler;
}

int FallbackBox(std::string_view text, std::string_view title, uint32_t flags) {
  std::string line = Cp932ToUtf8(title) + ": " + Cp932ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return (flags & kMbButtonMask) == kMbYesNo ? kIdYes : kIdOk;
}

}  // namespace

int ShowMessageBox(Window* owner, std::string_view text, std::string_view title, uint32_t flags) {
  MessageBoxHandler handler;
  {
    std::lock_guard lock(HandlerMutex());
    // Taking a copy keeps this handler alive even if it is replaced while its box is open.
    handler = CurrentHandler();
  }
  // The handler runs unlocked: a modal box pumps events and may itself report something.
  if (handler) return handler(owner, text, title, flags);
  return FallbackBox(text, title, flags);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(HandlerMutex());
  // Taken out and replaced under one lock, so no box sees the slot in between.
  MessageBoxHandler previous = std::move(CurrentHandler());
  CurrentHandler() = std::move(handler);
  return previous;
}

}  // namespace platform
