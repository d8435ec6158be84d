#pragma once
// Message boxes. Every box the runtime shows goes through ShowMessageBox; the backend that owns the
// screen installs the handler that draws it (a modal on the SDL backend, an answer queue in tests).
// Without a handler the text goes to stderr and the first button is the answer.

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

class Window;

// Buttons and icons, combined with |.
enum MessageBoxFlags : uint32_t {
  kMbOk = 0x00,
  kMbOkCancel = 0x01,
  kMbYesNo = 0x04,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbDefButton2 = 0x100,  // Enter picks the second button (No) instead of the first
  kMbButtonMask = 0x0F,
  kMbIconMask = 0xF0,
};

// The answers, with the values the callers compare against.
enum MessageBoxResult : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdYes = 6,
  kIdNo = 7,
};

// Texts are CP932 bytes; `owner` may be null (no window yet, or none any more).
using MessageBoxHandler =
    std::function<int(Window* owner, std::string_view text, std::string_view title, uint32_t flags)>;

int ShowMessageBox(Window* owner, std::string_view text, std::string_view title, uint32_t flags);

// Replaces the handler (an empty one restores the stderr fallback) and returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
