// Lowering of structured blocks into the flat statement list: generated "_L_%04d" labels, jumps, and
// IF, WHILE and CASE statements carrying JUDGE= and their false-branch LABEL=.
#include <cstdio>

#include "platform/text_encoding.h"
#include "script/builder_ptr.h"
#include "script/parser_actions.h"

namespace {

// An open IF holds two kIf entries: the lower keeps the end label, the upper the label for the
// pending false branch. An open SWITCH holds kSwitchCase below (the next case label) and kSwitch
// on top (the end label). The other blocks hold one entry.
enum BlockKind : uint16_t { kIf = 0, kWhile = 1, kInit = 2, kMakeMenu = 3, kSwitch = 4, kSwitchCase = 5 };

// A block entry keeps its label in 16 bits; numbers that a closing statement reads back must fit.
constexpr int32_t kMaxEntryLabel = 0xFFFF;
// Labels L to L + 64 belong to one SWITCH.
constexpr int32_t kSwitchLabels = 65;

// Pads to four digits but does not cut: 7 gives "_L_0007" and 12345 gives "_L_12345".
std::string LabelText(int32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "_L_%04d", number);
  return text;
}

[[noreturn]] void ThrowTableError(ScriptStateGroup* g, int number) {
  throw TextScript::ScriptError2(g->line, "%s", g_scriptErrors[number]);
}

[[noreturn]] void ThrowLimit(ScriptStateGroup* g, const char* utf8) {
  throw TextScript::ScriptError2(g->line, "%s", platform::Utf8ToCp932(utf8).c_str());
}

// Needs at least one open entry; RequireTop or a test of the depth comes first.
ScriptStateGroup::BlockEntry& Top(ScriptStateGroup* g) {
  return g->blockStack[g->blockDepth - 1];
}
// Needs two entries. That holds once the top is known to be kIf or kSwitch, since both are pushed
// and popped in pairs.
ScriptStateGroup::BlockEntry& Below(ScriptStateGroup* g) {
  return g->blockStack[g->blockDepth - 2];
}

// Checks before anything changes, so an error leaves the stack and the counter as they were.
void RequireRoom(ScriptStateGroup* g, int entries, int32_t highestLabel) {
  if (g->blockDepth + entries > ScriptStateGroup::kBlockStackSize)
    ThrowLimit(g, "ブロックの入れ子が深すぎます");
  if (highestLabel > kMaxEntryLabel) ThrowLimit(g, "自動ラベルの番号が 65535 を超えました");
}

// For actions that rewrite the label of an existing entry and so need no room on the stack.
void RequireLabel(ScriptStateGroup* g, int32_t label) {
  if (label > kMaxEntryLabel) ThrowLimit(g, "自動ラベルの番号が 65535 を超えました");
}

// The cast would silently drop high bits, so a label that is read back must have passed
// RequireRoom first.
void Push(ScriptStateGroup* g, uint16_t kind, int32_t label, ScriptState* state = nullptr) {
  g->blockStack[g->blockDepth++] = {kind, static_cast<uint16_t>(label), state};
}

// Tests before adding, because signed overflow is undefined. The counter itself may pass 65535;
// that matters when a number has to be stored in an entry.
void Advance(ScriptStateGroup* g, int32_t by) {
  if (g->labelCounter > INT32_MAX - by) ThrowLimit(g, "自動ラベルの番号が 65535 を超えました");
  g->labelCounter += by;
}

StatePtr NewStatement(ScriptStateGroup* g, int code) {
  StatePtr state(g->NewState());
  state->code = static_cast<uint8_t>(code);
  return state;
}

// `value` gives up the node only after the ScriptArg exists, so a failed allocation does not leak
// it. A null `name` makes an unnamed argument.
ScriptArg* TextArg(const char* name, const std::string& text) {
  ExpPtr value(new ScriptExp(kExpText, text.c_str()));
  ScriptArg* arg = new ScriptArg(name, value.get());
  value.release();
  return arg;
}

// Every LABEL made here ends up in the list; its name is kept so that a duplicate is found without
// walking the whole list for each label.
StatePtr LabelStatement(ScriptStateGroup* g, const std::string& text) {
  // Stored in upper case, which makes the duplicate test in parse::Label ignore ASCII case.
  // Generated labels enter the same set, so a script label that repeats one is found as well.
  g->labelNames.insert(UpperAscii(text));
  StatePtr state = NewStatement(g, kCmdLabel);
  state->args = TextArg(nullptr, text);
  return state;
}

StatePtr GeneratedLabel(ScriptStateGroup* g, int32_t number) {
  // A SWITCH with more than 63 CASE and DEFAULT entries runs into the numbers of later blocks; that
  // only breaks a file once one number is emitted twice.
  if (!g->generatedLabels.insert(number).second)
    throw TextScript::ScriptError2(g->line, "%s",
                                   platform::Utf8ToCp932("SWITCH の CASE / DEFAULT が多すぎます (ラベル " +
                                                         LabelText(number) + " が重複します)")
                                       .c_str());
  return LabelStatement(g, LabelText(number));
}

// Refers to the target by name, so the label may be emitted later, as it is for forward jumps.
StatePtr Jump(ScriptStateGroup* g, int32_t number) {
  StatePtr state = NewStatement(g, kCmdJump);
  state->args = TextArg("LABEL", LabelText(number));
  return state;
}

// IF, WHILE and CASE: JUDGE= the condition, LABEL= where to go when it is false.
StatePtr Judge(ScriptStateGroup* g, int code, ExpPtr judge, int32_t falseLabel) {
  StatePtr state = NewStatement(g, code);
  ScriptArg* first = new ScriptArg("JUDGE", judge.get());
  judge.release();
  state->args = first;
  // SWITCH passes -1 and gets no LABEL=, since its false branches belong to the CASE statements.
  if (falseLabel >= 0) first->next = TextArg("LABEL", LabelText(falseLabel));
  return state;
}

void Emit(ScriptStateGroup* g, StatePtr state) {
  g->Insert(nullptr, state.release());
}

// Looks at the innermost block alone: an ELSE inside a WHILE that is still open fails even if an
// IF surrounds it.
void RequireTop(ScriptStateGroup* g, uint16_t kind, int error) {
  if (g->blockDepth == 0 || Top(g).kind != kind) ThrowTableError(g, error);
}

}  // namespace

namespace parse {

// The assignment follows the label, so a jump to the label runs it as well. Both statements are
// already in the list, hence the null result.
ScriptState* Label(ScriptStateGroup* g, char* nameRaw) {
  TokenText name(nameRaw);
  if (g->labelNames.count(UpperAscii(name.get()))) g->Error(g_scriptErrors[kErrLabelDefined], name.get());
  Emit(g, LabelStatement(g, name.get()));
  // Running past a label records it in the global "@_LastLabel_".
  StatePtr record = NewStatement(g, kCmdAssign);
  ExpPtr variable(new ScriptExp(kExpTextVariable, "@_LastLabel_"));
  record->args = new ScriptArg(nullptr, variable.get());
  variable.release();
  record->args->next = TextArg(nullptr, name.get());
  Emit(g, std::move(record));
  return nullptr;
}

// With the counter at 10, the IF gets LABEL=_L_0011, the stack gets 10 (end) and 11 (false
// branch), and the counter moves to 12. The statement is built before the pushes, so a failure
// while building it leaves the stack unchanged.
ScriptState* OpenIf(ScriptStateGroup* g, ScriptExp* judgeRaw) {
  ExpPtr judge(judgeRaw);
  const int32_t n = g->labelCounter;
  RequireRoom(g, 2, n + 1);
  StatePtr state = Judge(g, kCmdIf, std::move(judge), n + 1);
  Push(g, kIf, n);
  Push(g, kIf, n + 1);
  Advance(g, 2);
  return state.release();
}

ScriptState* Else(ScriptStateGroup* g) {
  RequireTop(g, kIf, kErrNoIf);
  RequireLabel(g, g->labelCounter);
  // The jump ends the true branch; without it that branch would run on into the ELSE part. In the
  // example of OpenIf this emits a jump to _L_0010 and the label _L_0011, and 12 becomes the
  // pending label that CloseBlock emits.
  Emit(g, Jump(g, Below(g).label));
  Emit(g, GeneratedLabel(g, Top(g).label));
  Top(g).label = static_cast<uint16_t>(g->labelCounter);
  Advance(g, 1);
  return nullptr;
}

// Else with a new test behind the label: if the earlier condition was false, control lands on the
// old label and meets another IF whose false branch is `next`. The end label below stays the same
// for the whole chain.
ScriptState* Elif(ScriptStateGroup* g, ScriptExp* judgeRaw) {
  ExpPtr judge(judgeRaw);
  RequireTop(g, kIf, kErrNoIf);
  const int32_t next = g->labelCounter;
  RequireLabel(g, next);
  Emit(g, Jump(g, Below(g).label));
  Emit(g, GeneratedLabel(g, Top(g).label));
  Emit(g, Judge(g, kCmdIf, std::move(judge), next));
  Top(g).label = static_cast<uint16_t>(next);
  Advance(g, 1);
  return nullptr;
}

ScriptState* OpenWhile(ScriptStateGroup* g, ScriptExp* judgeRaw) {
  ExpPtr judge(judgeRaw);
  const int32_t w = g->labelCounter;
  RequireRoom(g, 1, w);
  // The label stands before the WHILE statement so that the jump made by CloseBlock tests the
  // condition again. The exit is w + 1; it is worked out from the entry rather than stored, which
  // is why the room check covers w alone.
  Emit(g, GeneratedLabel(g, w));
  StatePtr state = Judge(g, kCmdWhile, std::move(judge), w + 1);
  Push(g, kWhile, w);
  Advance(g, 2);
  return state.release();
}

ScriptState* OpenSwitch(ScriptStateGroup* g, ScriptExp* judgeRaw) {
  ExpPtr judge(judgeRaw);
  const int32_t l = g->labelCounter;
  RequireRoom(g, 2, l + 1);
  StatePtr state = Judge(g, kCmdSwitch, std::move(judge), -1);
  Push(g, kSwitchCase, l + 1);
  // The entry remembers the SWITCH statement without owning it, so that Case can link to it.
  Push(g, kSwitch, l, state.get());
  // With l = 20, the end label is 20, case labels start at 21 and the next block starts at 85.
  // Each CASE or DEFAULT uses one label and CloseBlock one more, so 63 entries reach 84, the last
  // number reserved.
  Advance(g, kSwitchLabels);
  return state.release();
}

ScriptState* Case(ScriptStateGroup* g, ScriptExp* judgeRaw) {
  ExpPtr judge(judgeRaw);
  RequireTop(g, kSwitch, kErrNoWhileSwitch);
  const int32_t a = Below(g).label;
  RequireLabel(g, a + 1);
  // The jump sends the preceding case body to the end, so cases do not fall through. Label `a` is
  // where the previous CASE goes when it does not match, and this one goes on to a + 1.
  Emit(g, Jump(g, Top(g).label));
  Emit(g, GeneratedLabel(g, a));
  StatePtr state = Judge(g, kCmdCase, std::move(judge), a + 1);
  state->related = Top(g).state;
  Emit(g, std::move(state));
  Below(g).label = static_cast<uint16_t>(a + 1);
  return nullptr;
}

// Like Case but without a statement to judge, so its body runs whenever label `a` is reached. The
// stored label still moves on, or CloseBlock would emit `a` a second time.
ScriptState* Default(ScriptStateGroup* g) {
  RequireTop(g, kSwitch, kErrNoWhileSwitch);
  const int32_t a = Below(g).label;
  RequireLabel(g, a + 1);
  Emit(g, Jump(g, Top(g).label));
  Emit(g, GeneratedLabel(g, a));
  Below(g).label = static_cast<uint16_t>(a + 1);
  return nullptr;
}

// Searches outwards, passing over IF, INIT and menu blocks, to the nearest WHILE or SWITCH. It
// pops nothing, because the block stays open until its own end.
ScriptState* Break(ScriptStateGroup* g) {
  for (int i = g->blockDepth - 1; i >= 0; --i) {
    const ScriptStateGroup::BlockEntry& entry = g->blockStack[i];
    if (entry.kind == kWhile) return Jump(g, entry.label + 1).release();
    if (entry.kind == kSwitch) return Jump(g, entry.label).release();
  }
  ThrowTableError(g, kErrNoWhileSwitch);
}

ScriptState* OpenInit(ScriptStateGroup* g) {
  RequireRoom(g, 1, 0);
  StatePtr state = NewStatement(g, kCmdInit);
  Push(g, kInit, g->labelCounter);  // the number is not read back
  Advance(g, 2);
  return state.release();
}

ScriptState* OpenMakeMenu(ScriptStateGroup* g, ScriptArg* paramsRaw) {
  // Takes ownership at once, so the parameters are freed if the room check throws.
  ArgPtr params(paramsRaw);
  RequireRoom(g, 1, 0);
  StatePtr state = NewStatement(g, kCmdMakeMenu);
  state->args = params.release();
  Push(g, kMakeMenu, g->labelCounter);
  Advance(g, 2);
  return state.release();
}

ScriptState* CloseBlock(ScriptStateGroup* g) {
  if (g->blockDepth == 0) ThrowTableError(g, kErrNoIf);
  // A copy, so the entry's values do not depend on the stack while the depth changes.
  const ScriptStateGroup::BlockEntry top = Top(g);
  switch (top.kind) {
    case kMakeMenu:
      g->blockDepth -= 1;
      return NewStatement(g, kCmdMenuEnd).release();
    case kInit:
      g->blockDepth -= 1;
      return NewStatement(g, kCmdInitEnd).release();
    case kIf: {
      const int32_t end = Below(g).label;
      // Without an ELSE both labels land at the same place, for instance _L_0011 and then _L_0010.
      // Both are needed: the last IF names the first, and jumps from earlier branches name the
      // second.
      Emit(g, GeneratedLabel(g, top.label));
      Emit(g, GeneratedLabel(g, end));
      g->blockDepth -= 2;
      return nullptr;
    }
    case kWhile: {
      // The jump returns to the test at the loop head; the exit label behind it is the target of a
      // false condition and of BREAK.
      Emit(g, Jump(g, top.label));
      StatePtr exit = GeneratedLabel(g, top.label + 1);
      g->blockDepth -= 1;
      return exit.release();
    }
    case kSwitch: {
      // Catches the last CASE when it does not match; the end label after it serves the jumps out
      // of the cases and BREAK.
      Emit(g, GeneratedLabel(g, Below(g).label));
      Emit(g, GeneratedLabel(g, top.label));
      g->blockDepth -= 2;
      return nullptr;
    }
    default:
      ThrowTableError(g, kErrNoIf);
  }
}

}  // namespace parse
