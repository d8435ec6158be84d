/*
 * Supplies the run-time error texts and throws script errors. Message returns a format string from
 * a table converted once, RaiseScriptError formats its arguments into a finished text, and
 * RaiseNumberedError takes its text from g_scriptErrors.
 */
#include "script/runtime_messages.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/text_encoding.h"
#include "script/debug_printf.h"
#include "script/errors.h"

const char* Message(RuntimeMessage id) {
  // Written once in UTF-8 and converted to CP932 on first use; in the order of RuntimeMessage.
  static const std::array<std::string, static_cast<int>(RuntimeMessage::kCount)> texts = [] {
    // In a format, %% prints one percent sign, so "(%%%s)" with the name ABC gives "(%ABC)".
    static const char* const utf8[] = {
        "変数が存在しません。(%%%s)",
        "配列変数が存在しません。(%%%s)",
        "変数が存在しません。($%s)",
        "配列変数が存在しません。($%s)",
        "配列変数の大きさを超えています。(%d)",
        "指定した配列変数がありません。(%%%s)",
        "指定した配列変数がありません。($%s)",
        "文字位置の指定が文字の大きさを超えています (開始位置=%d 長さ=%d)",
        "文字列変数には使用できません。($%s)",
        "文字列配列変数には使用できません。($%s)",
        "変数名を指定してください",
        "URLを指定して下さい。",
        "配列名の指定が間違っています。",
        "変数の指定が間違っています。",
        "配列の大きさは 0 から 65535 までです。(%d)",
        "CALL の入れ子が 16 段を超えました。",
        "数値の入力",
        "文字列の入力",
    };
    // Catches a missing or surplus text, but not two texts in the wrong order.
    static_assert(sizeof utf8 / sizeof utf8[0] == static_cast<int>(RuntimeMessage::kCount));
    std::array<std::string, static_cast<int>(RuntimeMessage::kCount)> converted;
    for (std::size_t i = 0; i < converted.size(); ++i) converted[i] = platform::Utf8ToCp932(utf8[i]);
    return converted;
  }();
  return texts[static_cast<std::size_t>(id)].c_str();
}

void RaiseScriptError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatTextV(format, args);
  va_end(args);
  // The finished text goes through "%s" because a percent sign in it would otherwise be read as a
  // conversion.
  throw TextScript::ScriptError2(0, "%s", text.c_str());
}

void RaiseNumberedError(int number, const char* argument) {
  // Only with an argument does the entry act as a format; without one it is copied literally.
  if (argument) throw TextScript::ScriptError2(0, g_scriptErrors[number], argument);
  throw TextScript::ScriptError2(0, "%s", g_scriptErrors[number]);
}
