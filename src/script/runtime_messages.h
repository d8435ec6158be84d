#pragma once
// The run-time error texts of the script language, CP932 format strings. Titles' authors read them
// in the debug output and in error boxes, so they are kept word for word.

enum class RuntimeMessage : int {
  kNoNumberVariable,     // "変数が存在しません。(%%%s)"
  kNoNumberArray,        // "配列変数が存在しません。(%%%s)"
  kNoTextVariable,       // "変数が存在しません。($%s)"
  kNoTextArray,          // "配列変数が存在しません。($%s)"
  kIndexOutOfRange,      // "配列変数の大きさを超えています。(%d)"
  kAssignNoNumberArray,  // "指定した配列変数がありません。(%%%s)"
  kAssignNoTextArray,    // "指定した配列変数がありません。($%s)"
  kSubstrOutOfRange,  // "文字位置の指定が文字の大きさを超えています (開始位置=%d 長さ=%d)"
  kOpOnTextVariable,       // "文字列変数には使用できません。($%s)"
  kOpOnTextElement,        // "文字列配列変数には使用できません。($%s)"
  kNoVariableName,         // "変数名を指定してください"
  kNoUrl,                  // "URLを指定して下さい。"
  kBadArrayName,           // "配列名の指定が間違っています。"
  kBadArrayClearVariable,  // "変数の指定が間違っています。"
  kBadArraySize,           // an ARRAY size outside 0..65535
  kCallTooDeep,            // a CALL past the 16 frames of the call stack
  kNumberDialogTitle,      // "数値の入力"
  kTextDialogTitle,        // "文字列の入力"
  kCount,
};

const char* Message(RuntimeMessage id);

// Throws a TextScript::ScriptError2 with line 0 (the running statement fills in its own line).
[[noreturn]] void RaiseScriptError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for an entry of the numbered error texts.
[[noreturn]] void RaiseNumberedError(int number, const char* argument = nullptr);
