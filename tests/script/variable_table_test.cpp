/*
 * Checks how script variables are stored, found, copied and restored. A VariableTable is an
 * ordered list whose entries are identified by type and name together, and the tests change it
 * both through its own methods and through the nodes. The later tests follow the global table and
 * the flags through the two kinds of copy, save point and rollback. These are global, so the
 * fixture clears them after each test.
 */
#include "script/variable_table.h"

#include <gtest/gtest.h>

#include <string>

#include "script/flags.h"
#include "script/harness/fake_services.h"
#include "script/script_state.h"

namespace {

class VariableTableTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT leaves the test early, so no globals leak into the next one.
  void TearDown() override {
    g_globalVariables.Clear();
    ClearGlobalBackup();
    DiscardRollbackSnapshot();
    ClearFlags();
  }
};

// Three variables named A live side by side because their types differ. Lookup ignores case, so
// "a" finds the same entries.
TEST_F(VariableTableTest, TypeAndNameTogetherIdentifyAVariable) {
  VariableTable table;
  table.SetNumber("A", 5);
  table.SetString("A", "text");
  table.CreateArray(kVarNumberArray, "A", 3);
  EXPECT_EQ(table.count, 3u);
  Variable* number = table.Find(kVarNumber, "a");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->number, 5);
  EXPECT_EQ(table.Find(kVarText, "A")->text, "text");
  EXPECT_EQ(table.Find(kVarNumberArray, "A")->count, 3);
  EXPECT_EQ(table.Find(kVarTextArray, "A"), nullptr);
  // SetNumber of an existing name changes it in place.
  EXPECT_EQ(table.SetNumber("a", 9), number);
  EXPECT_EQ(table.count, 3u);
}

// CreateArray adds a second X instead of replacing the first, and Find must return the one nearest
// the head. Each way of taking a node out has to keep lookup and count in step with the list.
TEST_F(VariableTableTest, FindReturnsTheFirstInTableOrderThroughDeletesAndOutsideLinks) {
  VariableTable table;
  Variable* first = table.CreateArray(kVarNumberArray, "X", 1);
  Variable* second = table.CreateArray(kVarNumberArray, "X", 2);
  EXPECT_EQ(table.Find(kVarNumberArray, "X"), first);
  delete first;  // straight through the node, not through the table
  EXPECT_EQ(table.Find(kVarNumberArray, "X"), second);
  // A variable linked in front with the list's own Insert is still found first.
  auto* front = new Variable(kVarNumberArray, "x");
  front->ResizeArray(4);
  table.Insert(table.head, front);
  EXPECT_EQ(table.Find(kVarNumberArray, "X"), front);
  // Remove only unlinks, so the node is still this test's to delete.
  table.Remove(front);
  EXPECT_EQ(table.Find(kVarNumberArray, "X"), second);
  delete front;
  second->Delete();
  EXPECT_EQ(table.Find(kVarNumberArray, "X"), nullptr);
  EXPECT_EQ(table.count, 0u);
}

// The new value is a reference into the variable being written. A setter that dropped the old text
// before copying would read freed memory.
TEST_F(VariableTableTest, SelfAssignmentOfTextsKeepsTheText) {
  VariableTable table;
  Variable* v = table.SetString("A", std::string(100, 'q'));
  table.SetString("A", v->text);
  EXPECT_EQ(v->text, std::string(100, 'q'));
  Variable* arr = table.CreateArray(kVarTextArray, "S", 2);
  arr->SetStringElement(0, std::string(50, 'z'));
  arr->SetStringElement(0, *arr->texts[0]);
  EXPECT_EQ(arr->ElementText(0), std::string(50, 'z'));
  table.SetStringElement("S", 1, arr->ElementText(0));
  EXPECT_EQ(arr->ElementText(1), std::string(50, 'z'));
  // Writing an element never creates the array; without one, the result is null.
  EXPECT_EQ(table.SetStringElement("T", 0, "x"), nullptr);
}

// An element that was never set holds no value, though ElementText reads it as empty. The clone
// must keep that difference. It belongs to no table, so the caller deletes it.
TEST_F(VariableTableTest, CloneKeepsNullElements) {
  Variable source(kVarTextArray, "S");
  source.ResizeArray(3);
  source.SetStringElement(1, "b");
  Variable* copy = source.Clone(nullptr);
  EXPECT_EQ(copy->count, 3);
  EXPECT_FALSE(copy->texts[0].has_value());
  EXPECT_EQ(copy->ElementText(0), "");
  EXPECT_EQ(copy->ElementText(1), "b");
  EXPECT_EQ(copy->owner, nullptr);
  delete copy;
}

TEST_F(VariableTableTest, SavePointCopyTravelsWithTheFlagsAndSurvivesRestores) {
  BackupGlobalVariables();  // no globals: an empty copy, the flags still copied
  EXPECT_EQ(g_globalBackup.count, 0u);

  g_globalVariables.SetNumber("@N", 1);
  g_globalVariables.SetString("@S", "s");
  SetFlag(3, 1);
  BackupGlobalVariables();
  // Flag 3 is 0x80 >> 3 in the first byte.
  EXPECT_EQ(g_flagsBackup[0], 0x10);

  g_globalVariables.SetNumber("@N", 2);
  g_globalVariables.SetNumber("@EXTRA", 1);
  ClearFlags();
  // Restoring twice shows that the backup is copied, not used up. @EXTRA disappears because the
  // restore replaces the whole table instead of merging into it.
  for (int round = 0; round < 2; ++round) {
    RestoreGlobalVariables();
    ASSERT_EQ(g_globalVariables.count, 2u);
    EXPECT_EQ(g_globalVariables.Find(kVarNumber, "@N")->number, 1);
    EXPECT_EQ(g_globalVariables.Find(kVarText, "@S")->text, "s");
    EXPECT_EQ(static_cast<Variable*>(g_globalVariables.head)->name, "@N");  // order kept
    EXPECT_EQ(TestFlag(3), 1);
    EXPECT_EQ(g_globalBackup.count, 2u);
  }
  ClearGlobalBackup();
  EXPECT_EQ(g_globalBackup.count, 0u);
  EXPECT_EQ(g_flagsBackup[0], 0);
}

// One snapshot table holds the globals and the script's locals together, hence its count of 2. On
// restore the name decides: @X goes back to the globals, Y to the locals of the script passed in.
TEST_F(VariableTableTest, RollbackSnapshotSplitsByNameAndSurvivesRestores) {
  testing_support::FakeServices services;
  ScriptStateGroup taken, other;
  g_globalVariables.SetNumber("@X", 1);
  taken.locals.SetNumber("Y", 2);
  other.locals.SetNumber("MINE", 9);
  SetFlag(8, 1);
  TakeRollbackSnapshot(&taken);
  // Taking a snapshot switches the step-back item on, and discarding it switches the item off
  // again.
  EXPECT_EQ(services.stepBackItem, std::vector<bool>{true});

  g_globalVariables.SetNumber("@X", 5);
  g_globalVariables.SetNumber("@NEW", 1);
  ClearFlags();
  // Restored into a different script: Y lands in its locals, which lose what they held.
  for (int round = 0; round < 2; ++round) {
    RestoreRollbackSnapshot(&other);
    ASSERT_EQ(g_globalVariables.count, 1u);
    EXPECT_EQ(g_globalVariables.Find(kVarNumber, "@X")->number, 1);
    // MINE is gone: the restore empties the target's locals before filling them.
    ASSERT_EQ(other.locals.count, 1u);
    EXPECT_EQ(other.locals.Find(kVarNumber, "Y")->number, 2);
    EXPECT_EQ(g_flags[1], 0x80);
    EXPECT_EQ(g_rollbackVariables.count, 2u);
  }
  // The script the snapshot came from is not touched by a restore into another one.
  EXPECT_EQ(taken.locals.Find(kVarNumber, "Y")->number, 2);

  DiscardRollbackSnapshot();
  EXPECT_EQ(g_rollbackVariables.count, 0u);
  EXPECT_EQ(g_flagsRollback[1], 0);
  EXPECT_EQ(services.stepBackItem, (std::vector<bool>{true, false}));
}

}  // namespace
