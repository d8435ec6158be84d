/* The script language's grammar. The token order below is the order the syntax-error messages list
   expected tokens in, and the precedence lines give the grouping of expressions. */

%require "3.8"
%define api.pure full
%define parse.error custom
%param {ScriptStateGroup* group}
/* Four shift/reduce conflicts after UNDEF's variable list: a following variable continues the list. */
%expect 4

%code requires {
#include "script/script_state.h"
}

%code provides {
int yylex(YYSTYPE* value, ScriptStateGroup* group);
int yyparse(ScriptStateGroup* group);
}

%code {
#include <exception>
#include <new>
#include <string>

#include "script/parser_actions.h"
#include "script/syntax_error.h"

/* The parser's state stack lives in its own frame and holds 200 states at most. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 200

/* Errors from the lexer, the actions and the allocators are kept until the parser has unwound its
   stacks (freeing what they hold through the destructors below), then thrown by Compile. */
#define ACT(...)                                                               \
  do {                                                                         \
    try {                                                                      \
      __VA_ARGS__;                                                             \
    } catch (...) {                                                            \
      if (!group->pendingError) group->pendingError = std::current_exception(); \
      YYABORT;                                                                 \
    }                                                                          \
  } while (0)

static void yyerror(ScriptStateGroup* group, const char* message);
}

%union {
  char* text;
  int32_t number;
  ScriptExp* exp;
  ScriptArg* arg;
  ScriptState* state;
}

%token <text> IDENTIFIER STRVARIABLE NUMVARIABLE PARAMNAME STRINGS1 MESSAGE MESSAGE2
%token <number> NUMBER
%token NL LEXERROR EXIT JUMP WAIT WAITKEY FLAG RANDOM ITOA ITOAZ ATOI SPLIT CALL FORK KILL RETURN IF
%token ELSE ELIF WHILE SWITCH CASE DEFAULT BREAK UNDEF INIT INCLUDE GETARGNUM GETARGSTR SYSTEM DEFINED
%token MESSWAIT FUNCTION INPUTNUM INPUTSTR SETNUM SETSTR GETNUM GETSTR GETORDER MAKEMENU TEXTMENU
%token PICMENU WINDOW PRINT REFRESH HISTORY HYPERJUMP HANTOZEN BG CHARA PIC SPRITE FADE INKEY CURSOR
%token FILECHECK FILECOPY SCREENWIDTH SCREENHEIGHT SOUND VOICE SE ARRAY SUBSTR CHCODE GETTIME
%token '=' EQU ADD_EQU SUB_EQU MUL_EQU DIV_EQU MOD_EQU LAND LOR LEQU NOT STR_EQ STR_NE '<' '>' LLE LGE
%token '+' '-' '.' '*' '/' OP_MOD '!' UNOP ':' '[' ']' '{' '}' '(' ')' ',' '%' '$'

%left LAND LOR
%left '<' '>' LLE LGE LEQU NOT STR_EQ STR_NE
%left '+' '-' '.'
%left '*' '/' OP_MOD
%precedence UNOP

%type <state> stmt command command2
%type <arg> param.list param variable.list
%type <exp> param.array param.array.list expr expr.term condition number strings variable array
%type <text> identifier

%destructor { delete[] $$; } <text>
%destructor { ScriptExp::DestroyTree($$); } <exp>
%destructor { ScriptArg::FreeChain($$); } <arg>
%destructor { delete $$; } <state>

%%

s: stmt.list ;

stmt.list
  : %empty
  | stmt.list NL
  | stmt.list ':'
  | stmt.list stmt  { parse::AppendStatement(group, $2); }
  ;

stmt: command | command2 ;

command
  : EXIT expr                          { ACT($$ = parse::NamedFirst(group, kCmdExit, "CODE", $2, nullptr)); }
  | FLAG param.list                    { ACT($$ = parse::Command(group, kCmdFlag, $2)); }
  | UNDEF variable.list                { ACT($$ = parse::Undef(group, $2)); }
  | ARRAY STRVARIABLE '[' expr ']'     { ACT($$ = parse::ArrayCreate(group, kExpTextVariable, $2, $4)); }
  | ARRAY NUMVARIABLE '[' expr ']'     { ACT($$ = parse::ArrayCreate(group, kExpNumberVariable, $2, $4)); }
  | ARRAY identifier variable          { ACT($$ = parse::ArrayWord(group, $2, $3)); }
  | variable EQU expr                  { ACT($$ = parse::Assignment(group, kCmdAssign, $1, $3)); }
  | variable ADD_EQU expr              { ACT($$ = parse::Assignment(group, kCmdAddAssign, $1, $3)); }
  | variable SUB_EQU expr              { ACT($$ = parse::Assignment(group, kCmdSubAssign, $1, $3)); }
  | variable MUL_EQU expr              { ACT($$ = parse::Assignment(group, kCmdMulAssign, $1, $3)); }
  | variable DIV_EQU expr              { ACT($$ = parse::Assignment(group, kCmdDivAssign, $1, $3)); }
  | variable MOD_EQU expr              { ACT($$ = parse::Assignment(group, kCmdModAssign, $1, $3)); }
  | HYPERJUMP strings                  { ACT($$ = parse::NamedFirst(group, kCmdHyperJump, "URL", $2, nullptr)); }
  | FORK identifier param.list         { ACT($$ = parse::WithLabel(group, kCmdFork, $2, $3, nullptr)); }
  | FORK param.list                    { ACT($$ = parse::WithLabel(group, kCmdFork, nullptr, $2, nullptr)); }
  /* A bare KILL is the same statement as KILL with an empty parameter list. */
  | KILL param.list                    { ACT($$ = parse::Command(group, kCmdKill, $2)); }
  | RETURN                             { ACT($$ = parse::Command(group, kCmdReturn, nullptr)); }
  | JUMP identifier                    { ACT($$ = parse::JumpTo(group, $2)); }
  | JUMP param.list                    { ACT($$ = parse::Command(group, kCmdJump, $2)); }
  | MESSAGE                            { ACT($$ = parse::Message(group, kCmdMessage, $1)); }
  | MESSAGE2                           { ACT($$ = parse::Message(group, kCmdMessage2, $1)); }
  | ':' identifier                     { ACT($$ = parse::Label(group, $2)); }
  | SWITCH expr '{'                    { ACT($$ = parse::OpenSwitch(group, $2)); }
  | CASE expr ':'                      { ACT($$ = parse::Case(group, $2)); }
  | DEFAULT ':'                        { ACT($$ = parse::Default(group)); }
  | IF expr '{'                        { ACT($$ = parse::OpenIf(group, $2)); }
  | WHILE expr '{'                     { ACT($$ = parse::OpenWhile(group, $2)); }
  | INIT '{'                           { ACT($$ = parse::OpenInit(group)); }
  | BREAK                              { ACT($$ = parse::Break(group)); }
  | MAKEMENU param.list '{'            { ACT($$ = parse::OpenMakeMenu(group, $2)); }
  | TEXTMENU param.list                { ACT($$ = parse::Command(group, kCmdTextMenu, $2)); }
  | PICMENU param.list                 { ACT($$ = parse::Command(group, kCmdPicMenu, $2)); }
  | '}'                                { ACT($$ = parse::CloseBlock(group)); }
  | '}' ELSE '{'                       { ACT($$ = parse::Else(group)); }
  | '}' ELIF expr '{'                  { ACT($$ = parse::Elif(group, $3)); }
  ;

command2
  : CALL identifier param.list                     { ACT($$ = parse::WithLabel(group, kCmdCall, $2, $3, nullptr)); }
  | CALL identifier param.list '(' param.list ')'  { ACT($$ = parse::WithLabel(group, kCmdCall, $2, $3, $5)); }
  | CALL param.list                                { ACT($$ = parse::WithLabel(group, kCmdCall, nullptr, $2, nullptr)); }
  | CALL param.list '(' param.list ')'             { ACT($$ = parse::WithLabel(group, kCmdCall, nullptr, $2, $4)); }
  | WAIT expr param.list               { ACT($$ = parse::NamedFirst(group, kCmdWait, "SECOND", $2, $3)); }
  | WAITKEY param.list                 { ACT($$ = parse::Command(group, kCmdWaitKey, $2)); }
  | CURSOR param.list                  { ACT($$ = parse::Command(group, kCmdCursor, $2)); }
  | WINDOW identifier param.list       { ACT($$ = parse::SubCommand(group, kCmdWindow, SubCommandTable::kWindow, $2, $3)); }
  | WINDOW DEFAULT param.list          { ACT($$ = parse::CommandWithSub(group, kCmdWindow, 6, $3)); }
  | PRINT param.list                   { ACT($$ = parse::Command(group, kCmdPrint, $2)); }
  | REFRESH                            { ACT($$ = parse::Command(group, kCmdRefresh, nullptr)); }
  | BG identifier param.list           { ACT($$ = parse::SubCommand(group, kCmdBg, SubCommandTable::kBg, $2, $3)); }
  | CHARA identifier param.list        { ACT($$ = parse::SubCommand(group, kCmdChara, SubCommandTable::kChara, $2, $3)); }
  | PIC identifier param.list          { ACT($$ = parse::SubCommand(group, kCmdPic, SubCommandTable::kPic, $2, $3)); }
  | SPRITE identifier param.list       { ACT($$ = parse::SubCommand(group, kCmdSprite, SubCommandTable::kSprite, $2, $3)); }
  | SOUND identifier param.list        { ACT($$ = parse::SubCommand(group, kCmdSound, SubCommandTable::kSound, $2, $3)); }
  | VOICE identifier param.list        { ACT($$ = parse::SubCommand(group, kCmdVoice, SubCommandTable::kVoice, $2, $3)); }
  | SE identifier param.list           { ACT($$ = parse::SubCommand(group, kCmdSe, SubCommandTable::kSe, $2, $3)); }
  | SYSTEM identifier param.list       { ACT($$ = parse::SubCommand(group, kCmdSystem, SubCommandTable::kSystem, $2, $3)); }
  | FADE identifier param.list         { ACT($$ = parse::SubCommand(group, kCmdFade, SubCommandTable::kFade, $2, $3)); }
  | MESSWAIT param.list                { ACT($$ = parse::Command(group, kCmdMessWait, $2)); }
  | SETNUM param.list                  { ACT($$ = parse::Command(group, kCmdSetNum, $2)); }
  | SETSTR param.list                  { ACT($$ = parse::Command(group, kCmdSetStr, $2)); }
  | FUNCTION identifier                { ACT($$ = parse::Function(group, $2, nullptr)); }
  | FUNCTION identifier '(' param.list ')'  { ACT($$ = parse::Function(group, $2, $4)); }
  | HISTORY identifier param.list      { ACT($$ = parse::SubCommand(group, kCmdHistory, SubCommandTable::kHistory, $2, $3)); }
  | FILECOPY identifier param.list     { ACT($$ = parse::SubCommand(group, kCmdFileCopy, SubCommandTable::kFileCopy, $2, $3)); }
  ;

param.list
  : %empty                             { $$ = nullptr; }
  | param.list param                   { $$ = parse::AppendArgs($1, $2); }
  ;

variable.list
  : variable                           { ACT($$ = parse::Positional(nullptr, $1)); }
  | variable.list variable             { ACT($$ = parse::Positional($1, $2)); }
  ;

param
  : PARAMNAME '=' expr                 { ACT($$ = parse::Param($1, $3)); }
  | PARAMNAME '=' identifier           { ACT($$ = parse::ParamWord($1, $3)); }
  | PARAMNAME '=' param.array          { ACT($$ = parse::ParamList($1, $3)); }
  ;

param.array: '[' param.array.list ']'  { $$ = $2; } ;

param.array.list
  : expr                               { $$ = $1; }
  | param.array.list ',' expr          { $$ = parse::AppendValue($1, $3); }
  ;

expr
  : expr.term
  | expr '+' expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpAdd, $1, $3)); }
  | expr '-' expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpSub, $1, $3)); }
  | expr '.' expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpConcat, $1, $3)); }
  ;

expr.term
  : strings
  | number
  | variable
  | condition
  | '-' expr %prec UNOP                { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpNegate, $2, nullptr)); }
  | '!' expr %prec UNOP                { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpNot, $2, nullptr)); }
  | '(' expr ')'                       { $$ = $2; }
  | expr '*' expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpMul, $1, $3)); }
  | expr '/' expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpDiv, $1, $3)); }
  | expr OP_MOD expr                   { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpMod, $1, $3)); }
  | FLAG '(' expr ')'                  { ACT($$ = parse::Function(group, kOpFlag, $3, nullptr)); }
  | RANDOM '(' expr ')'                { ACT($$ = parse::Function(group, kOpRandom, $3, nullptr)); }
  | ITOA '(' expr ')'                  { ACT($$ = parse::ItoaWithoutWidth(group, $3)); }
  | ITOA '(' expr ',' expr ')'         { ACT($$ = parse::Function(group, kOpItoa, $3, $5)); }
  | ITOAZ '(' expr ',' expr ')'        { ACT($$ = parse::Function(group, kOpItoaz, $3, $5)); }
  | HANTOZEN '(' expr ')'              { ACT($$ = parse::Function(group, kOpHanToZen, $3, nullptr)); }
  | ATOI '(' expr ')'                  { ACT($$ = parse::Function(group, kOpAtoi, $3, nullptr)); }
  | ATOI '(' expr ',' expr ')'         { ACT($$ = parse::Function(group, kOpAtoi, $3, $5)); }
  | SPLIT '(' expr ',' expr ')'        { ACT($$ = parse::Function(group, kOpSplit, $3, $5)); }
  | GETARGNUM '(' expr ',' expr ')'    { ACT($$ = parse::Function(group, kOpGetArgNum, $3, $5)); }
  | GETARGSTR '(' expr ',' expr ')'    { ACT($$ = parse::Function(group, kOpGetArgStr, $3, $5)); }
  | DEFINED '(' variable ')'           { ACT($$ = parse::Function(group, kOpDefined, $3, nullptr)); }
  | INPUTNUM '(' expr ')'              { ACT($$ = parse::Function(group, kOpInputNum, $3, nullptr)); }
  | INPUTSTR '(' expr ')'              { ACT($$ = parse::Function(group, kOpInputStr, $3, nullptr)); }
  | GETNUM '(' expr ')'                { ACT($$ = parse::Function(group, kOpGetNum, $3, nullptr)); }
  | GETNUM '(' expr ',' expr ')'       { ACT($$ = parse::Function(group, kOpGetNum, $3, $5)); }
  | GETSTR '(' expr ')'                { ACT($$ = parse::Function(group, kOpGetStr, $3, nullptr)); }
  | GETSTR '(' expr ',' expr ')'       { ACT($$ = parse::Function(group, kOpGetStr, $3, $5)); }
  | GETORDER '(' expr ')'              { ACT($$ = parse::Function(group, kOpGetOrder, $3, nullptr)); }
  | INKEY '(' expr ')'                 { ACT($$ = parse::Function(group, kOpInkey, $3, nullptr)); }
  | FILECHECK '(' expr ',' expr ')'    { ACT($$ = parse::Function(group, kOpFileCheck, $3, $5)); }
  | SCREENWIDTH '(' ')'                { ACT($$ = parse::Function(group, kOpScreenWidth, nullptr, nullptr)); }
  | SCREENHEIGHT '(' ')'               { ACT($$ = parse::Function(group, kOpScreenHeight, nullptr, nullptr)); }
  | SUBSTR '(' expr ',' expr ',' expr ')'  { ACT($$ = parse::Substr(group, $3, $5, $7)); }
  | GETTIME '(' ')'                    { ACT($$ = parse::Function(group, kOpGetTime, nullptr, nullptr)); }
  ;

condition
  : expr '<' expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpLess, $1, $3)); }
  | expr '>' expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpGreater, $1, $3)); }
  | expr LLE expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpLessEqual, $1, $3)); }
  | expr LGE expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpGreaterEqual, $1, $3)); }
  | expr LAND expr                     { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpAnd, $1, $3)); }
  | expr LOR expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpOr, $1, $3)); }
  | expr LEQU expr                     { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpEqual, $1, $3)); }
  | expr NOT expr                      { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpNotEqual, $1, $3)); }
  | expr STR_EQ expr                   { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpTextEqual, $1, $3)); }
  | expr STR_NE expr                   { ACT($$ = parse::MakeExpOp(group, kExpOperator, kOpTextNotEqual, $1, $3)); }
  ;

number: NUMBER                         { ACT($$ = parse::MakeExpOp(group, kExpNumber, $1, nullptr, nullptr)); } ;

strings: STRINGS1                      { ACT($$ = parse::TextNode(group, kExpText, $1, nullptr)); } ;

variable
  : STRVARIABLE                        { ACT($$ = parse::TextNode(group, kExpTextVariable, $1, nullptr)); }
  | NUMVARIABLE                        { ACT($$ = parse::TextNode(group, kExpNumberVariable, $1, nullptr)); }
  | '%' '(' expr ')'                   { ACT($$ = parse::MakeExpOp(group, kExpNumberByName, 0, $3, nullptr)); }
  | '$' '(' expr ')'                   { ACT($$ = parse::MakeExpOp(group, kExpTextByName, 0, $3, nullptr)); }
  | array
  ;

array
  : STRVARIABLE '[' expr ']'           { ACT($$ = parse::TextNode(group, kExpTextElement, $1, $3)); }
  | NUMVARIABLE '[' expr ']'           { ACT($$ = parse::TextNode(group, kExpNumberElement, $1, $3)); }
  | '%' '(' expr ',' expr ')'          { ACT($$ = parse::MakeExpOp(group, kExpNumberByName, 0, $3, $5)); }
  | '$' '(' expr ',' expr ')'          { ACT($$ = parse::MakeExpOp(group, kExpTextByName, 0, $3, $5)); }
  ;

identifier: IDENTIFIER ;

%%

/* Only reached when the state stack is full. */
static void yyerror(ScriptStateGroup* group, const char*) { ReportSyntaxError(group, "parser stack overflow"); }

static const char* SymbolName(yysymbol_kind_t symbol) {
  if (symbol == YYSYMBOL_YYEOF) return "$";
  if (symbol == YYSYMBOL_YYUNDEF) return "$undefined.";
  return yysymbol_name(symbol);
}

/* "parse error, unexpected X", then ", expecting A or B ..." when the state accepts at most four
   tokens; a state with no explicit actions gives a plain "parse error". */
static int yyreport_syntax_error(const yypcontext_t* context, ScriptStateGroup* group) {
  if (yypact_value_is_default(yypact[+*context->yyssp])) {
    ReportSyntaxError(group, "parse error");
    return 0;
  }
  try {
    std::string message = "parse error, unexpected ";
    message += SymbolName(yypcontext_token(context));
    yysymbol_kind_t expected[4];
    const int count = yypcontext_expected_tokens(context, expected, 4);
    for (int i = 0; i < count; ++i) {
      message += i == 0 ? ", expecting " : " or ";
      message += SymbolName(expected[i]);
    }
    ReportSyntaxError(group, message.c_str());
  } catch (const std::bad_alloc&) {
    ReportSyntaxError(group, "parse error; also virtual memory exhausted");
  }
  return 0;
}
