#pragma once
// The records the runtime throws. `ExceptionHandle` carries a fatal error (or the quit request) out to
// the application shell; `TextScript::ScriptError2` carries a script error with its script line inside
// the script language, which turns it into an `ExceptionHandle` at its edge; `ScriptException` carries
// a restart, load, step-back or kill request to the run loops. All three are thrown by value.

#include <cstddef>
#include <cstdint>

#define VELDRAN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

struct ExceptionHandle {
  enum : int32_t { kError = 0, kQuit = 1 };

  char Source[256];
  int32_t Line = 0;
  void* Ptr = nullptr;
  char Message[256];
  int32_t Type = kError;

  ExceptionHandle() { Clear(); }
  ExceptionHandle(const char* source, int32_t line);

  // Empties Source and Message, so a catch block can fill a local record from a caught one.
  void Clear();

  // Sets Type and Ptr, formats Message (printf rules; a longer text is cut on a character
  // boundary), copies the whole record into `out` and returns it for the caller to throw.
  ExceptionHandle& Set(ExceptionHandle& out, int32_t type, void* ptr, const char* format, ...)
      VELDRAN_PRINTF(5, 6);
};

// The three steps of every throw site in one call: a record from the source name and line, typed,
// with pointer 0 and the formatted message.
[[noreturn]] void ThrowFatal(const char* source, int32_t line, int32_t type, const char* format, ...)
    VELDRAN_PRINTF(4, 5);

namespace TextScript {

struct ScriptError2 {
  int32_t line = 0;  // 0 when the thrower does not know it; the failing statement fills it in
  char message[1024];

  ScriptError2(int32_t line, const char* format, ...) VELDRAN_PRINTF(3, 4);
};

}  // namespace TextScript

// A request for the run loops, thrown by value and caught by type.
struct ScriptException {
  enum Kind : int32_t { kRestart = 0, kLoad = 1, kStepBack = 2, kKill = 3 };

  Kind kind;

  explicit constexpr ScriptException(Kind k) : kind(k) {}
};

// The numbered script error texts "0000: None" to "0015: ...", as CP932 format strings.
class ScriptErrorTable {
 public:
  static constexpr int kCount = 16;
  const char* operator[](int number) const;
};
inline constexpr ScriptErrorTable g_scriptErrors{};

// Error numbers with a name where code raises them.
enum ScriptErrorNumber : int {
  kErrNone = 0,
  kErrBadString = 1,
  kErrLabelDefined = 2,
  kErrLabelUndefined = 3,
  kErrNoVariable = 4,
  kErrBadParameter = 5,
  kErrNoIf = 6,
  kErrNoWhileSwitch = 7,
  kErrBadExpression = 8,
  kErrCgNumberRange = 9,
  kErrCgNotLoaded = 10,
  kErrNoSprite = 11,
  kErrNoMenu = 12,
  kErrDoubleByteOutsideString = 13,
  kErrBadParameterWord = 14,
  kErrDivideByZero = 15,
};
