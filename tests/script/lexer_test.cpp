// Token streams of the lexer, read straight from a group's reader.
#include <gtest/gtest.h>

#include <string>

#include "compile_helpers.h"
#include "platform/text_encoding.h"
#include "script/grammar.h"

namespace {

std::string TokenName(int token, const YYSTYPE& v) {
  switch (token) {
    case 0:
      return "$";
    case NL:
      return "NL";
    case NUMBER:
      return "NUMBER(" + std::to_string(v.number) + ")";
    case IDENTIFIER:
      return "IDENTIFIER(" + std::string(v.text) + ")";
    case PARAMNAME:
      return "PARAMNAME(" + std::string(v.text) + ")";
    case STRVARIABLE:
      return "STRVARIABLE(" + std::string(v.text) + ")";
    case NUMVARIABLE:
      return "NUMVARIABLE(" + std::string(v.text) + ")";
    case STRINGS1:
      return "STRINGS1(" + std::string(v.text) + ")";
    case MESSAGE:
      return "MESSAGE(" + std::string(v.text) + ")";
    case MESSAGE2:
      return "MESSAGE2(" + std::string(v.text) + ")";
    case LEXERROR:
      return "LEXERROR";
    case EQU:
      return "EQU";
    case LEQU:
      return "LEQU";
    case NOT:
      return "NOT";
    case LLE:
      return "LLE";
    case LGE:
      return "LGE";
    case ADD_EQU:
      return "ADD_EQU";
    case SUB_EQU:
      return "SUB_EQU";
    case MUL_EQU:
      return "MUL_EQU";
    case DIV_EQU:
      return "DIV_EQU";
    case MOD_EQU:
      return "MOD_EQU";
    case IF:
      return "IF";
    case WAIT:
      return "WAIT";
    case LAND:
      return "LAND";
    case OP_MOD:
      return "OP_MOD";
    case YYerror:
      return "error";
    default:
      if (token > 0 && token < 256) return std::string("'") + static_cast<char>(token) + "'";
      return "token" + std::to_string(token);
  }
}

// The tokens of a text, each followed by "@" and the reader's line after it was read.
std::string Lex(ScriptStateGroup& group, std::string source, bool withLines = false) {
  source.push_back('\0');
  group.fileName = "lex.txt";
  group.StartText(source.data());
  std::string out;
  for (int i = 0; i < 100; ++i) {
    YYSTYPE value{};
    const int token = yylex(&value, &group);
    if (!out.empty()) out += " ";
    out += TokenName(token, value);
    if (withLines) (out += "@") += std::to_string(group.line);
    if (token >= IDENTIFIER && token <= MESSAGE2 && token != NUMBER) delete[] value.text;
    if (token == 0 || token == YYerror) break;
  }
  group.StartText(const_cast<char*>(""));
  return out;
}

std::string Lex(std::string source, bool withLines = false) {
  ScriptStateGroup group;
  return Lex(group, std::move(source), withLines);
}

struct TokenCase {
  const char* source;
  const char* tokens;
};

TEST(Lexer, TokenTable) {
  const TokenCase cases[] = {
      {"%a := 1", "NUMVARIABLE(A) EQU NUMBER(1) $"},
      {"%a = 1", "NUMVARIABLE(A) '=' NUMBER(1) $"},
      {"WAIT 10 TIME=5", "WAIT NUMBER(10) PARAMNAME(TIME) '=' NUMBER(5) $"},
      {"WAIT 10 TIME =5", "WAIT NUMBER(10) IDENTIFIER(TIME) '=' NUMBER(5) $"},
      {"$@name % 3", "STRVARIABLE(@NAME) '%' NUMBER(3) $"},
      {"%(\"X\") $_y", "'%' '(' STRINGS1(X) ')' STRVARIABLE(_Y) $"},
      {"== != <= >= += -= *= /= %= < > ! * MOD and",
       "LEQU NOT LLE LGE ADD_EQU SUB_EQU MUL_EQU DIV_EQU MOD_EQU '<' '>' '!' '*' OP_MOD LAND $"},
      {"~if if", "IDENTIFIER(IF) IF $"},
      {"\"a;b\" ; comment\n1", "STRINGS1(a;b) NL NUMBER(1) $"},
      {"\"x\\ny\\\"z\\\\n\\q\"", "STRINGS1(x\ny\"z\\\n\\q) $"},
      // Comments: nested, a closing marker in a literal, '/*/' opening and closing at once.
      {"1 /* a /* b */ c */ 2", "NUMBER(1) NUMBER(2) $"},
      {"1 /* \"*/\" */ 2", "NUMBER(1) NUMBER(2) $"},
      {"1 /* /*/ */ 2", "NUMBER(1) NUMBER(2) $"},
      {"1 /* ; */\n */ 2", "NUMBER(1) NUMBER(2) $"},
      {"1 /* open", "NUMBER(1) $"},
      {"1 / 2", "NUMBER(1) '/' NUMBER(2) $"},
      // Joined lines and a block opened on the next line.
      {"1 \\\n 2", "NUMBER(1) NUMBER(2) $"},
      {"1 \\ 2", "NUMBER(1) NUMBER(2) $"},
      {"IF 1\n  {\n", "IF NUMBER(1) '{' NL $"},
      // Numbers: no octal, hexadecimal, a bare 0x, literals that do not fit wrap.
      {"010 0x1F 0XfF 0x", "NUMBER(10) NUMBER(31) NUMBER(255) LEXERROR $"},
      {"4294967297 2147483648 0x1FFFFFFFF", "NUMBER(1) NUMBER(-2147483648) NUMBER(-1) $"},
      // Messages: continuation over a blank-led '#' line, ';' ends a line's text, '##' stands alone.
      {"#Hello\n  #World\n1", "MESSAGE(Hello\nWorld) NUMBER(1) $"},
      {"#a;b\n#c", "MESSAGE(a\nc) $"},
      {"##one\n#two", "MESSAGE2(one) MESSAGE(two) $"},
      {"##end", "MESSAGE2(end) $"},
      // Unknown bytes stay character tokens, also above 0x7F, and never end the input.
      {"\xb1 1", "'\xb1' NUMBER(1) $"},
      {"\xff 1", "'\xff' NUMBER(1) $"},
      // 0xFF pushed back behind a name is a byte like any other, not "no pushback".
      {"A\xff", "IDENTIFIER(A) '\xff' $"},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(Lex(c.source), c.tokens) << c.source;
}

TEST(Lexer, LineEndsCountOneLineEach) {
  EXPECT_EQ(Lex("1\r\n2\r3\n4", true), "NUMBER(1)@1 NL@2 NUMBER(2)@2 NL@3 NUMBER(3)@3 NL@4 NUMBER(4)@4 $@4");
  // A comment reads as the line end it runs to; a pushed-back line feed lowers the line again.
  EXPECT_EQ(Lex("1 ; c\r\n\n2", true), "NUMBER(1)@1 NL@2 NL@3 NUMBER(2)@3 $@3");
}

TEST(Lexer, DoubleByteOutsideLiteralsIsError13) {
  ScriptStateGroup group;
  EXPECT_EQ(Lex(group, "1 \x82\xa0"), "NUMBER(1) error");
  try {
    std::rethrow_exception(group.pendingError);
  } catch (const TextScript::ScriptError2& e) {
    EXPECT_STREQ(e.message, g_scriptErrors[kErrDoubleByteOutsideString]);
    EXPECT_EQ(e.line, 1);
  }
  // Inside literals, messages and comments they are fine.
  EXPECT_EQ(Lex("\"\x82\xa0\" #\x82\xa0\n/* \x82\xa0 */"), "STRINGS1(\x82\xa0) MESSAGE(\x82\xa0) $");
}

TEST(Lexer, IncludeSwitchesToTheHostsTextAndBack) {
  FakeHost host;
  host.files["sub.txt"] = "1\n2\n3";
  // Back at the INCLUDE's line after the included file's three lines, with one NL for its end.
  EXPECT_EQ(Lex(host, "0\nINCLUDE \"sub.txt\" 9\n4", true),
            "NUMBER(0)@1 NL@2 NL@1 NUMBER(1)@1 NL@2 NUMBER(2)@2 NL@3 NUMBER(3)@3 NL@2 NUMBER(9)@2 NL@3 "
            "NUMBER(4)@3 $@3");
  EXPECT_EQ(host.fileName, "lex.txt");
  EXPECT_EQ(host.includeDepth, 0);
}

TEST(Lexer, IncludedTextsMayCarryTheHeader) {
  FakeHost host;
  std::string headed(128, '\0');
  headed += "7";
  host.files["h.txt"] = headed;
  EXPECT_EQ(Lex(host, "INCLUDE \"h.txt\""), "NL NUMBER(7) NL $");
}

}  // namespace
