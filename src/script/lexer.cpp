// The source reader and the lexer: line ends folded and counted, ';' comments stripped, one byte of
// pushback, and the tokens of the grammar. Bytes are handled as unsigned values throughout, so a
// byte above 0x7F can never read as the end of the input.
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "platform/text_encoding.h"
#include "script/grammar.h"
#include "script/lexer.h"

namespace {

constexpr int kLf = '\n';

bool IsLetter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}
// The -1 also covers the 0 that marks the end of the text, which is how the hexadecimal loop in
// ReadNumber stops there.
int HexValue(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

struct Keyword {
  const char* word;
  int token;
};

// INCLUDE is handled by the lexer itself and never reaches the parser.
const Keyword kKeywords[] = {
    {"EXIT", EXIT},
    {"FLAG", FLAG},
    {"UNDEF", UNDEF},
    {"WAIT", WAIT},
    {"WAITKEY", WAITKEY},
    {"JUMP", JUMP},
    {"CALL", CALL},
    {"RETURN", RETURN},
    {"AND", LAND},
    {"OR", LOR},
    {"RANDOM", RANDOM},
    {"IF", IF},
    {"ELSE", ELSE},
    {"ELIF", ELIF},
    {"WHILE", WHILE},
    {"BREAK", BREAK},
    {"SWITCH", SWITCH},
    {"CASE", CASE},
    {"DEFAULT", DEFAULT},
    {"WINDOW", WINDOW},
    {"PRINT", PRINT},
    {"REFRESH", REFRESH},
    {"BG", BG},
    {"CHARA", CHARA},
    {"PIC", PIC},
    {"SPRITE", SPRITE},
    {"INIT", INIT},
    {"ATOI", ATOI},
    {"ITOA", ITOA},
    {"ITOAZ", ITOAZ},
    {"HANTOZEN", HANTOZEN},
    {"SPLIT", SPLIT},
    {"EQ", STR_EQ},
    {"NE", STR_NE},
    {"SYSTEM", SYSTEM},
    {"DEFINED", DEFINED},
    {"MESSWAIT", MESSWAIT},
    {"FUNCTION", FUNCTION},
    {"INCLUDE", INCLUDE},
    {"MOD", OP_MOD},
    {"TEXTMENU", TEXTMENU},
    {"PICMENU", PICMENU},
    {"MAKEMENU", MAKEMENU},
    {"GETARGNUM", GETARGNUM},
    {"GETARGSTR", GETARGSTR},
    {"INPUTNUM", INPUTNUM},
    {"INPUTSTR", INPUTSTR},
    {"SETNUM", SETNUM},
    {"SETSTR", SETSTR},
    {"GETNUM", GETNUM},
    {"GETSTR", GETSTR},
    {"GETORDER", GETORDER},
    {"SOUND", SOUND},
    {"VOICE", VOICE},
    {"SE", SE},
    {"FADE", FADE},
    {"HISTORY", HISTORY},
    {"INKEY", INKEY},
    {"FORK", FORK},
    {"KILL", KILL},
    {"CURSOR", CURSOR},
    {"HYPERJUMP", HYPERJUMP},
    {"FILECHECK", FILECHECK},
    {"FILECOPY", FILECOPY},
    {"SCREENWIDTH", SCREENWIDTH},
    {"SCREENHEIGHT", SCREENHEIGHT},
    {"ARRAY", ARRAY},
    {"SUBSTR", SUBSTR},
    {"CHCODE", CHCODE},
    {"GETTIME", GETTIME},
};
// Adding or dropping a keyword must be matched by this count, or the build stops.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 70);

// `word` is already upper-cased, as every keyword is.
int FindKeyword(const std::string& word) {
  // Built on the first call and kept. The keys are views of string literals, which live as long as
  // the program.
  static const std::unordered_map<std::string_view, int> table = [] {
    std::unordered_map<std::string_view, int> map;
    for (const Keyword& keyword : kKeywords) map.emplace(keyword.word, keyword.token);
    return map;
  }();
  auto it = table.find(word);
  // 0 can mean "not a keyword" because yacc-style parsers reserve token 0 for the end of input.
  return it == table.end() ? 0 : it->second;
}

// The message is passed as an argument to "%s", so a percent sign in it is not taken as a format.
[[noreturn]] void Throw(ScriptStateGroup* g, const char* cp932) {
  throw TextScript::ScriptError2(g->line, "%s", cp932);
}

// Skips a block comment after its opening marker. False when the text ends inside it.
bool SkipBlockComment(ScriptStateGroup* g) {
  int depth = 1;
  bool afterStar = false, afterSlash = false;
  for (;;) {
    // ReadChar strips ';' comments here too, so a closing marker that follows a ';' on the same
    // line is not seen.
    const int c = g->ReadChar();
    if (c == 0) return false;
    if (afterStar && c == '/') {
      if (--depth == 0) return true;
      afterStar = afterSlash = false;
      continue;
    }
    if (afterSlash && c == '*') {
      ++depth;
      afterStar = true;  // the next byte is examined as if it followed a '*'
      afterSlash = false;
      continue;
    }
    afterStar = c == '*';
    afterSlash = c == '/';
    if (c == '"') {  // a whole literal, so markers inside it do not count
      // ReadString expects to read the opening quote itself. A literal left open inside the
      // comment raises the bad-string error.
      g->UngetChar(c);
      g->ReadString(nullptr);
    }
  }
}

// `first` is the digit already consumed. A leading zero does not mean octal: 010 is ten. Only 0x
// with no hexadecimal digit after it is malformed.
int32_t ReadNumber(ScriptStateGroup* g, int first, bool* malformed) {
  *malformed = false;
  // Literals that do not fit 32 bits wrap.
  uint32_t value = 0;
  if (first == '0') {
    const int x = g->ReadChar();
    if (x == 'x' || x == 'X') {
      int digits = 0;
      for (;;) {
        const int c = g->ReadChar();
        const int v = HexValue(c);
        if (v < 0) {
          g->UngetChar(c);
          break;
        }
        // Unsigned arithmetic drops the high bits, so 0xFFFFFFFF comes back as -1, as does
        // 4294967295 in the decimal loop below.
        value = value * 16u + static_cast<uint32_t>(v);
        ++digits;
      }
      *malformed = digits == 0;
      return static_cast<int32_t>(value);
    }
    // Not a hexadecimal prefix, so the byte goes back for ReadDigits: in 07 the 7 is returned,
    // read again and gives 0 * 10 + 7.
    g->UngetChar(x);
  }
  std::string& digits = g->tokenBuffer;
  g->ReadDigits(digits);
  value = static_cast<uint32_t>(first - '0');
  for (char c : digits) value = value * 10u + static_cast<uint32_t>(c - '0');
  return static_cast<int32_t>(value);
}

// '#' lines. `single` joins following lines that begin with '#'.
char* ReadMessage(ScriptStateGroup* g, bool single) {
  // The line end is consumed with the message, so the parser gets no NL for it. With `single`, the
  // lines "#abc" and "  #def" become one text, "abc", a line feed and "def"; the blanks before the
  // second '#' are lost.
  std::string& text = g->tokenBuffer;
  text.clear();
  for (;;) {
    const int c = g->ReadChar();
    if (c == 0) {
      g->UngetChar(0);
      break;
    }
    if (c != kLf) {
      text.push_back(static_cast<char>(c));
      continue;
    }
    if (!single) break;
    g->SkipBlanks();
    const int d = g->ReadChar();
    if (d != '#') {
      g->UngetChar(d);
      break;
    }
    text.push_back('\n');
  }
  return StrDup(text.c_str());
}

// Produces one token per call. Input that yields no token, such as a block comment or a continued
// line, goes round the loop again. Texts stored in `value` are fresh StrDup copies, because
// tokenBuffer is reused by the next token.
int Lex(YYSTYPE* value, ScriptStateGroup* g) {
  for (;;) {
    g->SkipBlanks();
    const int c = g->ReadChar();
    // The end of an included text resumes the including one and counts as a line end, so its last
    // statement is closed even without a final line break. Only the outermost text ends the input.
    if (c == 0) return g->PopInclude() ? NL : 0;
    if (platform::IsCp932LeadByte(static_cast<unsigned char>(c)))
      Throw(g, g_scriptErrors[kErrDoubleByteOutsideString]);
    switch (c) {
      case kLf: {
        // A block opened on the next line belongs to the statement before the line break.
        g->SkipBlanks();
        const int d = g->ReadChar();
        // The line break is swallowed: a condition followed by '{' on the next line reaches the
        // parser as if both stood on one line.
        if (d == '{') return '{';
        g->UngetChar(d);
        return NL;
      }
      case '\\': {
        g->SkipBlanks();
        const int d = g->ReadChar();
        // A backslash at the end of a line hides the line break, so the statement continues
        // without an NL. Blanks or a ';' comment may stand between the two.
        if (d != kLf) g->UngetChar(d);
        continue;
      }
      case '/': {
        const int d = g->ReadChar();
        if (d == '=') return DIV_EQU;
        if (d == '*') {
          if (!SkipBlockComment(g)) return 0;
          continue;
        }
        g->UngetChar(d);
        return '/';
      }
      case '"':
        g->UngetChar(c);
        g->ReadString(&g->tokenBuffer);
        value->text = StrDup(g->tokenBuffer.c_str());
        return STRINGS1;
      case '$':
      case '%': {
        const int d = g->ReadChar();
        // '%' has three readings: with '=' it is the assignment operator, directly before a
        // letter, '_' or '@' it starts a numeric variable, and otherwise it is returned as itself.
        // '$' has only the last two, with text variables.
        if (c == '%' && d == '=') return MOD_EQU;
        std::string name;
        if (d == '@') {
          g->ReadIdent(g->tokenBuffer);
          name = "@" + g->tokenBuffer;
        } else if (IsLetter(d) || d == '_') {
          g->UngetChar(d);
          g->ReadIdent(name);
        } else {
          g->UngetChar(d);
          return c;
        }
        // Upper-casing makes variable names case-insensitive: $name and $NAME give the same text.
        UpperAsciiInPlace(name);
        value->text = StrDup(name.c_str());
        return c == '$' ? STRVARIABLE : NUMVARIABLE;
      }
      case '=':
      case ':':
      case '!':
      case '<':
      case '>':
      case '+':
      case '-':
      case '*': {
        const int d = g->ReadChar();
        if (d == '=') {
          switch (c) {
            case '=':
              return LEQU;
            case ':':
              return EQU;
            case '!':
              return NOT;
            case '<':
              return LLE;
            case '>':
              return LGE;
            case '+':
              return ADD_EQU;
            case '-':
              return SUB_EQU;
            default:
              return MUL_EQU;
          }
        }
        g->UngetChar(d);
        return c;
      }
      case '~': {
        // The word skips both the keyword lookup and the parameter test, so ~WAIT is the
        // identifier WAIT while plain WAIT is the keyword.
        std::string& word = g->tokenBuffer;
        g->ReadIdent(word);
        UpperAsciiInPlace(word);
        value->text = StrDup(word.c_str());
        return IDENTIFIER;
      }
      case '#': {
        const int d = g->ReadChar();
        if (d == '#') {
          value->text = ReadMessage(g, false);
          return MESSAGE2;
        }
        g->UngetChar(d);
        value->text = ReadMessage(g, true);
        return MESSAGE;
      }
      default:
        break;
    }
    if (IsDigit(c)) {
      bool malformed;
      const int32_t number = ReadNumber(g, c, &malformed);
      // The parser sees a bad token here instead of an exception, unlike the other lexical errors.
      if (malformed) return LEXERROR;
      value->number = number;
      return NUMBER;
    }
    if (IsLetter(c) || c == '_' || c == '@') {
      g->UngetChar(c);
      std::string& word = g->tokenBuffer;
      g->ReadIdent(word);
      UpperAsciiInPlace(word);
      // The '=' of a parameter is only peeked at: it stays the pushed-back byte.
      if (g->pushback == '=') {
        // Tested ahead of the keyword lookup, so a parameter may bear a keyword's name: PIC= gives
        // PARAMNAME, PIC alone the keyword. With a blank before the '=' the pushed-back byte is
        // the blank and this does not match.
        value->text = StrDup(word.c_str());
        return PARAMNAME;
      }
      const int keyword = FindKeyword(word);
      if (keyword == INCLUDE) {
        g->SkipBlanks();
        const int d = g->ReadChar();
        if (d != '"') Throw(g, platform::Utf8ToCp932("INCLUDE: ファイル名の指定が正しくありません").c_str());
        g->UngetChar(d);
        std::string name;
        g->ReadString(&name);
        // From here on reading goes on in the included text; what follows on the INCLUDE line is
        // read after that text has ended.
        g->PushInclude(name.c_str());
        return NL;
      }
      if (keyword) return keyword;
      value->text = StrDup(word.c_str());
      return IDENTIFIER;
    }
    // Any other byte, such as a bracket or comma, is its own token.
    return c;
  }
}

}  // namespace

// Gives the next byte, taking the pushed-back one first. CR, LF and CR LF all come out as one LF
// and count as one line. The end of the text can be read repeatedly, since readPtr does not move
// past the terminator.
int ScriptStateGroup::GetChar() {
  if (pushback != kNoPushback) {
    const int c = pushback;
    pushback = kNoPushback;
    // UngetChar took this line end out of the count, so reading it again has to add it back.
    if (c == kLf) ++line;
    return c;
  }
  const auto c = static_cast<unsigned char>(*readPtr);
  if (c == 0) return 0;
  ++readPtr;
  if (c == '\r') {
    if (*readPtr == '\n') ++readPtr;
    ++line;
    return kLf;
  }
  if (c == kLf) ++line;
  return c;
}

// A ';' comment is replaced by the line end that closes it, so the statement before it still ends.
int ScriptStateGroup::ReadChar() {
  int c = GetChar();
  if (c != ';') return c;
  do c = GetChar();
  while (c != kLf && c != 0);
  return c;
}

// There is a single slot: a second call before the next read overwrites the first byte.
void ScriptStateGroup::UngetChar(int c) {
  pushback = c;
  if (c == kLf) --line;
}

// Leaves the slot occupied by the first byte that is not a blank, so callers must read before they
// push anything back.
void ScriptStateGroup::SkipBlanks() {
  int c;
  do c = ReadChar();
  while (c == ' ' || c == '\t');
  UngetChar(c);
}

void ScriptStateGroup::ReadIdent(std::string& out) {
  out.clear();
  int c;
  while (IsIdentChar(c = ReadChar())) out.push_back(static_cast<char>(c));
  // The byte that ended the name stays in pushback, where Lex looks for the '=' of a parameter.
  UngetChar(c);
}

void ScriptStateGroup::ReadDigits(std::string& out) {
  out.clear();
  int c;
  while (IsDigit(c = ReadChar())) out.push_back(static_cast<char>(c));
  UngetChar(c);
}

// With a null `out` the literal is checked and skipped but not stored. After the opening quote it
// uses GetChar, not ReadChar, so a ';' inside a literal is text and not a comment.
void ScriptStateGroup::ReadString(std::string* out) {
  if (out) out->clear();
  if (ReadChar() != '"') Throw(this, g_scriptErrors[kErrBadString]);
  auto store = [out](int c) {
    if (out) out->push_back(static_cast<char>(c));
  };
  int c = GetChar();
  for (;;) {
    if (c == '"') return;
    if (c == kLf || c == 0) Throw(this, g_scriptErrors[kErrBadString]);
    if (c != '\\') {
      store(c);
      c = GetChar();
      continue;
    }
    // Only \n and \" are escapes. The bytes \q stay as two bytes, and \\n gives a backslash and
    // then a line feed, because the second backslash is examined afresh.
    const int d = GetChar();
    if (d == 'n') {
      store(kLf);
    } else if (d == '"') {
      store('"');
    } else {
      store('\\');  // the byte after it is read again as an ordinary byte
      c = d;
      continue;
    }
    c = GetChar();
  }
}

void ScriptStateGroup::StartText(char* newText) {
  // This keeps the start of the buffer, which PopInclude later passes to std::free, while readPtr
  // advances.
  text = newText;
  readPtr = newText[0] == '\0' ? newText + 128 : newText;
  pushback = kNoPushback;
  line = 1;
}

void ScriptStateGroup::PushInclude(const char* name) {
  if (includeDepth >= kIncludeStackSize)
    Error("%s", (platform::Utf8ToCp932("INCLUDE: ファイルの入れ子が深すぎます。(") + name + ")").c_str());
  // Saves the whole reading position of the current text, pushed-back byte included, for
  // PopInclude to restore.
  includeStack[includeDepth] = {fileName, readPtr, text, line, pushback};
  auto* included =
      reinterpret_cast<char*>(Request(kRequestIncludeText, reinterpret_cast<uintptr_t>(name), 0));
  if (!included)
    Error(platform::Utf8ToCp932("INCLUDE: 指定したファイル名が見つかりません。(%s)").c_str(), name);
  // The depth grows only once the text has been obtained, so a failed request leaves no entry to
  // pop. The text must come from malloc, as PopInclude frees it.
  ++includeDepth;
  fileName = name;
  StartText(included);
}

int ScriptStateGroup::PopInclude() {
  if (includeDepth == 0) return 0;
  // Must run before `text` is restored below, or the including file's buffer would be freed
  // instead. The outermost text never gets here.
  std::free(text);
  const IncludeEntry& entry = includeStack[--includeDepth];
  fileName = entry.fileName;
  readPtr = entry.readPtr;
  text = entry.text;
  line = entry.line;
  pushback = entry.pushback;
  return 1;
}

int IsIdentChar(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@';
}

int yylex(YYSTYPE* value, ScriptStateGroup* group) {
  // A lexical error is kept and the parser told to give up, so it frees what its stacks hold.
  try {
    return Lex(value, group);
  } catch (...) {
    // The first error is kept; a later one does not replace it.
    if (!group->pendingError) group->pendingError = std::current_exception();
    return YYerror;
  }
}
