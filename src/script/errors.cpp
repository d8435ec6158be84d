/*
 * Builds the error records the runtime throws and supplies the numbered script error texts. Both
 * record types format their message through one bounded helper, which produces the full text first
 * and then cuts it to the fixed buffer. Fatal errors are either filled by Set and thrown by the
 * caller, or built and thrown in one step by ThrowFatal.
 */
#include "script/errors.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/text_encoding.h"

namespace {

// Formats into a buffer of any size without writing past it; a cut never splits a double-byte
// character.
void FormatBounded(char* buffer, std::size_t capacity, const char* format, va_list args) {
  // The measuring pass uses up its va_list, so it runs on a copy and leaves args for the second
  // pass.
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed < 0) {
    buffer[0] = '\0';
    return;
  }
  std::string text(static_cast<std::size_t>(needed) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(needed));
  platform::CopyCp932Bounded(buffer, capacity, text);
}

}  // namespace

ExceptionHandle::ExceptionHandle(const char* source, int32_t line) : Line(line) {
  Clear();
  platform::CopyCp932Bounded(Source, sizeof Source, source ? source : "");
}

void ExceptionHandle::Clear() {
  Source[0] = '\0';
  Message[0] = '\0';
}

ExceptionHandle& ExceptionHandle::Set(ExceptionHandle& out, int32_t type, void* ptr, const char* format, ...) {
  Type = type;
  Ptr = ptr;
  va_list args;
  va_start(args, format);
  FormatBounded(Message, sizeof Message, format, args);
  va_end(args);
  // The copy comes last, so out receives the new type, pointer and message along with this
  // record's source and line.
  out = *this;
  return out;
}

void ThrowFatal(const char* source, int32_t line, int32_t type, const char* format, ...) {
  ExceptionHandle record(source, line);
  record.Type = type;
  record.Ptr = nullptr;
  va_list args;
  va_start(args, format);
  FormatBounded(record.Message, sizeof record.Message, format, args);
  va_end(args);
  throw record;
}

namespace TextScript {

ScriptError2::ScriptError2(int32_t errorLine, const char* format, ...) : line(errorLine) {
  va_list args;
  va_start(args, format);
  FormatBounded(message, sizeof message, format, args);
  va_end(args);
}

}  // namespace TextScript

const char* ScriptErrorTable::operator[](int number) const {
  // Written once in UTF-8 here and converted to CP932 on first use; the texts are the runtime's own
  // words and titles' authors read them in the debug output.
  static const std::array<std::string, kCount> texts = [] {
    static const char* const utf8[kCount] = {
        "0000: None",
        "0001: 文字列の書き方に間違いがあります",
        "0002: ラベル (%s) がすでに定義されています",
        "0003: ラベル (%s) が定義されていません",
        "0004: 変数 (%s) が存在しません",
        "0005: パラメータの指定に間違いがあります",
        "0006: 対応する IF コマンドがありません",
        "0007: 対応する WHILE / SWITCH コマンドがありません",
        "0008: 計算式に間違いがあります",
        "0009: CG番号 (%d) が範囲を超えています",
        "0010: CGデータがロードされていません (バンク %d)",
        "0011: スプライトが作成されていません (%d番)",
        "0012: メニューが見つかりません",
        "0013: 文字列以外で全角文字が使われています",
        "0014: パラメータの指定に間違いがあります (%s)",
        "0015: ゼロで割り算をしました",
    };
    // The converted strings live in a function-local static, so the pointers handed out stay valid
    // after the call returns.
    std::array<std::string, kCount> converted;
    for (int i = 0; i < kCount; ++i) converted[i] = platform::Utf8ToCp932(utf8[i]);
    return converted;
  }();
  // Numbers outside the table, such as -1 or 16, give text 0 instead of reading past the array.
  if (number < 0 || number >= kCount) return texts[0].c_str();
  return texts[number].c_str();
}
