/*
 * Stores script variables in ordered lists with a hash index beside each list, and copies whole
 * tables for save points and rollback. The list is the authority and the index a cache: lookups
 * compare the two counts and rebuild the index from the list when they differ. Each indexed
 * variable points back to its table, so that deleting it also removes its index entry. Backups,
 * snapshots and restores clone variables rather than share them, and copy the script flags in the
 * same step. Emptying or restoring a table deletes its variables, so pointers obtained earlier
 * must not be used afterwards.
 */
#include "script/variable_table.h"

#include <algorithm>
#include <cstring>

#include "script/script_services.h"
#include "script/script_state.h"

VariableTable g_globalVariables;
VariableTable g_globalBackup;
VariableTable g_rollbackVariables;

namespace {

uint64_t g_rollbackSnapshot = 0;  // 0: none
// Never reset, so a number given to a discarded snapshot is not handed out again; it is
// incremented before use, which keeps 0 free.
uint64_t g_rollbackSnapshotCounter = 0;

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The type digit in front keeps variables of one name but different types apart: a text named
// "score" gets the key "1SCORE".
std::string IndexKey(uint16_t varType, std::string_view varName) {
  std::string key;
  key.reserve(varName.size() + 1);
  key += static_cast<char>('0' + varType);
  for (char c : varName) key += UpperAscii(c);
  return key;
}

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

Variable::Variable(uint16_t type, std::string_view varName) : varType(type), name(varName) {}

Variable::~Variable() {
  // Unindex recomputes the key from varType and name, so neither may change while the variable is
  // indexed. Both members still exist while this body runs.
  if (indexedIn_) indexedIn_->Unindex(this);
}

int Variable::SetNumberElement(int32_t index, int32_t value) {
  if (varType != kVarNumberArray) return 0;
  numbers[static_cast<std::size_t>(index)] = value;
  return 1;
}

int Variable::SetStringElement(int32_t index, std::string value) {
  if (varType != kVarTextArray) return 0;
  texts[static_cast<std::size_t>(index)] = std::move(value);
  return 1;
}

void Variable::Delete() { delete this; }

Variable* Variable::Clone(ScriptStateGroup* group) const {
  (void)group;  // every table takes its memory from the general heap
  auto* copy = new Variable(varType, name);
  copy->count = count;
  copy->number = number;
  copy->text = text;
  copy->numbers = numbers;
  copy->texts = texts;
  return copy;
}

const std::string& Variable::ElementText(int32_t index) const {
  // A static text gives null elements something to refer to after the call returns.
  static const std::string empty;
  const std::optional<std::string>& element = texts[static_cast<std::size_t>(index)];
  return element ? *element : empty;
}

void Variable::ResizeArray(uint16_t n) {
  count = n;
  if (varType == kVarNumberArray)
    numbers.resize(n, 0);
  else if (varType == kVarTextArray)
    texts.resize(n);
}

VariableTable::~VariableTable() {
  // A group-owned table is destroyed with its group, when nothing refers to its variables any more,
  // so releasing them here is as good as detaching them and keeps the memory from leaking.
  index_.clear();
  // With the back pointers cleared, the destructors run by DeleteAll do not search an index that
  // is already empty. The deletion has to happen here, while the index members still exist.
  for (ListNode* node = head; node; node = node->next) static_cast<Variable*>(node)->indexedIn_ = nullptr;
  DeleteAll();
}

void VariableTable::Index(Variable* variable) const {
  // Adding at the back of the bucket keeps table order only because callers index in list order or
  // right after appending at the end.
  index_[IndexKey(variable->varType, variable->name)].push_back(variable);
  variable->indexedIn_ = const_cast<VariableTable*>(this);
  ++indexedCount_;
}

void VariableTable::Unindex(Variable* variable) {
  variable->indexedIn_ = nullptr;
  auto it = index_.find(IndexKey(variable->varType, variable->name));
  if (it == index_.end()) return;
  auto& bucket = it->second;
  auto pos = std::find(bucket.begin(), bucket.end(), variable);
  if (pos == bucket.end()) return;
  bucket.erase(pos);
  if (bucket.empty()) index_.erase(it);
  --indexedCount_;
}

void VariableTable::RebuildIndex() const {
  // Variables that have left the list must lose their back pointer too, or their destructors would
  // still call into this table.
  for (auto& [key, bucket] : index_)
    for (Variable* v : bucket) v->indexedIn_ = nullptr;
  index_.clear();
  indexedCount_ = 0;
  for (ListNode* node = head; node; node = node->next) Index(static_cast<Variable*>(node));
}

Variable* VariableTable::Find(uint16_t varType, std::string_view varName) const {
  if (indexedCount_ != count) RebuildIndex();
  auto it = index_.find(IndexKey(varType, varName));
  if (it == index_.end()) return nullptr;
  // Equal counts do not prove the index current: one variable moved out and another moved in
  // cancel out. The owner check catches an entry that now belongs elsewhere.
  for (Variable* v : it->second)
    if (v->owner == this) return v;
  // Something moved a variable out behind the table's back: look again from the list.
  RebuildIndex();
  it = index_.find(IndexKey(varType, varName));
  return it == index_.end() ? nullptr : it->second.front();
}

void VariableTable::Append(Variable* variable) {
  // A stale index is rebuilt before the insertion. Afterwards the list would already hold the new
  // variable, and Index would enter it a second time.
  if (indexedCount_ != count) RebuildIndex();
  Insert(nullptr, variable);
  Index(variable);
}

Variable* VariableTable::SetNumber(std::string_view varName, int32_t value) {
  Variable* v = Find(kVarNumber, varName);
  if (!v) {
    v = new Variable(kVarNumber, varName);
    Append(v);
  }
  v->number = value;
  return v;
}

Variable* VariableTable::SetString(std::string_view varName, std::string value) {
  Variable* v = Find(kVarText, varName);
  if (!v) {
    v = new Variable(kVarText, varName);
    Append(v);
  }
  v->text = std::move(value);
  return v;
}

Variable* VariableTable::CreateArray(uint16_t varType, std::string_view varName, uint16_t n) {
  auto* v = new Variable(varType, varName);
  v->ResizeArray(n);
  // If an array of this type and name exists already, it stays first in its bucket and Find keeps
  // returning it.
  Append(v);
  return v;
}

Variable* VariableTable::SetStringElement(std::string_view varName, int32_t index, std::string value) {
  Variable* v = Find(kVarTextArray, varName);
  if (!v) return nullptr;
  v->SetStringElement(index, std::move(value));
  return v;
}

void VariableTable::Clear() {
  index_.clear();
  indexedCount_ = 0;
  for (ListNode* node = head; node; node = node->next) static_cast<Variable*>(node)->indexedIn_ = nullptr;
  DeleteAll();
}

void CopyVariables(const VariableTable& from, VariableTable& to) {
  // The two tables must be different objects, since emptying the target would otherwise empty the
  // source before it is read.
  to.Clear();
  for (ListNode* node = from.head; node; node = node->next)
    to.Append(static_cast<const Variable*>(node)->Clone(to.group));
}

void BackupGlobalVariables() {
  CopyVariables(g_globalVariables, g_globalBackup);
  std::memcpy(g_flagsBackup, g_flags, sizeof g_flags);
}

void ClearGlobalBackup() {
  g_globalBackup.Clear();
  std::memset(g_flagsBackup, 0, sizeof g_flagsBackup);
}

void RestoreGlobalVariables() {
  CopyVariables(g_globalBackup, g_globalVariables);
  std::memcpy(g_flags, g_flagsBackup, sizeof g_flags);
}

uint64_t CurrentRollbackSnapshot() {
  return g_rollbackSnapshot;
}

void TakeRollbackSnapshot(ScriptStateGroup* group) {
  g_rollbackVariables.Clear();
  // Globals and locals share the one snapshot table, globals first; the "@" at the start of a name
  // is what separates them again on restore.
  for (const VariableTable* source : {&g_globalVariables, group ? &group->locals : nullptr}) {
    if (!source) continue;
    for (ListNode* node = source->head; node; node = node->next)
      g_rollbackVariables.Append(static_cast<const Variable*>(node)->Clone(nullptr));
  }
  std::memcpy(g_flagsRollback, g_flags, sizeof g_flags);
  g_rollbackSnapshot = ++g_rollbackSnapshotCounter;
  Services().EnableStepBackItem(true);
}

void RestoreRollbackSnapshot(ScriptStateGroup* group) {
  // The snapshot itself is only read here, so it keeps its identity and can be restored again.
  g_globalVariables.Clear();
  if (group) group->locals.Clear();
  for (ListNode* node = g_rollbackVariables.head; node; node = node->next) {
    auto* variable = static_cast<const Variable*>(node);
    const bool global = !variable->name.empty() && variable->name[0] == '@';
    if (global)
      g_globalVariables.Append(variable->Clone(nullptr));
    else if (group)
      group->locals.Append(variable->Clone(group));
  }
  std::memcpy(g_flags, g_flagsRollback, sizeof g_flags);
}

void DiscardRollbackSnapshot() {
  g_rollbackVariables.Clear();
  ClearRollbackFlags();
  // Only the current identity goes back to 0; the counter keeps its value, so the next snapshot is
  // told apart from this one.
  g_rollbackSnapshot = 0;
  Services().EnableStepBackItem(false);
}
