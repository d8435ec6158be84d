/*
 * Runs a modal dialog without a screen and checks its controls, notifications and result. A test
 * queues a script first and then calls DialogBoxParam, which returns only when the dialog is over;
 * meanwhile the script plays the user and the shared handler records the commands it receives. The
 * result tells how the dialog ended: 100 plus the row for a double click, the selected row for OK,
 * -1 for a cancel.
 */
#include "platform/dialog.h"

#include <gtest/gtest.h>

#include "platform/headless.h"

namespace {

using namespace platform;

// The defaulted equality lets whole vectors of notes be compared, so the order and number of
// commands count too.
struct Note {
  int id;
  int code;
  bool operator==(const Note&) const = default;
};
std::vector<Note> g_notes;
// Row of the latest double click; unlike g_notes it is not reset when a dialog opens.
int g_doubleClicked = -1;

constexpr int kList = 1021, kEdit = 1023, kNumber = 1027, kUpDown = 1026, kOn = 1028, kOff = 1029;

// A handler in the shape the scenario's dialogs have: fill at init, follow the list, end on a
// double click or OK.
intptr_t ListProc(WindowHandle dialog, uint32_t message, WParam wParam, LParam) {
  if (message == kWmInitDialog) {
    for (const char* row : {"01 first", "02 second", "03 third"}) ListBoxAddString(dialog, kList, row);
    ListBoxSetSelection(dialog, kList, 1);
    SetEditLimit(dialog, kEdit, 6);
    SetUpDownRange(dialog, kUpDown, 0, 2047);
    SetDlgItemInt(dialog, kNumber, 2046, false);
    SetDlgItemFont(dialog, kList, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e", 16);
    // Cleared last, so that commands set off by the filling above are not counted, nor those of an
    // earlier dialog.
    g_notes.clear();
    return 1;
  }
  if (message != kWmCommand) return 0;
  // The low word carries the control's id, the high word its notification code.
  int id = LoWord(wParam), code = HiWord(wParam);
  g_notes.push_back({id, code});
  if (id == kList && code == kLbnDblClk) {
    g_doubleClicked = ListBoxGetSelection(dialog, kList);
    // The offset of 100 keeps a double click on row 1 (101) apart from OK with row 1 selected (1).
    EndDialog(dialog, 100 + g_doubleClicked);
  }
  // With nothing selected this gives -1, the same result as a cancel.
  if (id == kIdButtonOk && code == kBnClicked) EndDialog(dialog, ListBoxGetSelection(dialog, kList));
  if (id == kIdButtonCancel) EndDialog(dialog, -1);
  return 1;
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogTemplate t;
    t.title = "\x83\x5a\x81\x5b\x83\x75";  // "セーブ"
    t.width = 400;
    t.height = 300;
    // Rectangles are left, top, right, bottom. The last field ties the up-down control to the edit
    // it steps, kNumber.
    t.controls = {
        {kList, ControlKind::kListBox, "", {10, 10, 390, 200}, 0, 0},
        {kEdit, ControlKind::kEdit, "", {10, 210, 200, 230}, 0, 0},
        {kNumber, ControlKind::kEdit, "", {210, 210, 280, 230}, kEsNumber, 0},
        {kUpDown, ControlKind::kUpDown, "", {280, 210, 296, 230}, 0, kNumber},
        {kOn, ControlKind::kRadioButton, "ON", {300, 210, 340, 230}, 0, 0},
        {kOff, ControlKind::kRadioButton, "OFF", {340, 210, 390, 230}, 0, 0},
        {kIdButtonOk, ControlKind::kButton, "&OK", {200, 260, 290, 290}, kBsDefault, 0},
        {kIdButtonCancel, ControlKind::kButton, "Cancel", {300, 260, 390, 290}, 0, 0},
    };
    RegisterDialogTemplate(110, t);
  }
  headless::Session session_;
};

TEST_F(Dialogs, ListBoxSelectionAndDoubleClickNotify) {
  session_.QueueDialog([](headless::DialogDriver& d) {
    EXPECT_EQ(d.Selection(kList), 1);  // the handler's choice, made without a notification
    EXPECT_EQ(d.Items(kList).size(), 3u);
    d.Select(kList, 2);
    d.Select(kList, 2);  // no change, no notification
    // Row 2 is selected, so this first moves the selection to row 0 and then reports the double
    // click, which makes two notes.
    d.DoubleClick(kList, 0);
  });
  EXPECT_EQ(DialogBoxParam(nullptr, 110, nullptr, ListProc, 0), 100);
  EXPECT_EQ(g_notes,
            (std::vector<Note>{{kList, kLbnSelChange}, {kList, kLbnSelChange}, {kList, kLbnDblClk}}));
}

TEST_F(Dialogs, EditsKeepTheirLimitAndNumberStyleAndReportFocus) {
  session_.QueueDialog([](headless::DialogDriver& d) {
    // Three characters of two bytes each fill the limit of six, so the fourth is dropped.
    d.Type(kEdit, "\x93\xfa\x96\x7b\x8c\xea\x82\xcc");  // four double-byte characters into 6 bytes
    EXPECT_EQ(d.Text(kEdit), "\x93\xfa\x96\x7b\x8c\xea");
    // Typing replaces the 2046 set at init, and the number style drops the letter.
    d.Type(kNumber, "12a3");
    EXPECT_EQ(d.Text(kNumber), "123");
    d.Click(kIdButtonOk);
  });
  EXPECT_EQ(DialogBoxParam(nullptr, 110, nullptr, ListProc, 0), 1);
  std::vector<Note> expected = {{kEdit, kEnSetFocus},     {kEdit, kEnChange},   {kEdit, kEnKillFocus},
                                {kNumber, kEnSetFocus},   {kNumber, kEnChange}, {kNumber, kEnKillFocus},
                                {kIdButtonOk, kBnClicked}};
  // The list had the focus first; only edits hear focus changes.
  EXPECT_EQ(g_notes, expected);
}

TEST_F(Dialogs, UpDownStepsItsBuddyWithinTheRange) {
  session_.QueueDialog([](headless::DialogDriver& d) {
    // The handler set 2046, so a single step already reaches the top of the range.
    d.Step(kUpDown, 1);
    d.Step(kUpDown, 1);  // stops at 2047
    EXPECT_EQ(d.Text(kNumber), "2047");
    d.Type(kNumber, "0");
    d.Step(kUpDown, -1);
    EXPECT_EQ(d.Text(kNumber), "0");
    d.Escape();
  });
  EXPECT_EQ(DialogBoxParam(nullptr, 110, nullptr, ListProc, 0), -1);
}

TEST_F(Dialogs, RadioButtonsAndControlOperations) {
  session_.QueueDialog([](headless::DialogDriver& d) {
    WindowHandle dlg = d.Dialog();
    CheckRadioButton(dlg, kOn, kOff, kOn);
    EXPECT_TRUE(d.Checked(kOn));
    d.Click(kOff);
    EXPECT_FALSE(d.Checked(kOn));
    EXPECT_TRUE(d.Checked(kOff));

    EnableDlgItem(dlg, kIdButtonOk, false);
    d.Click(kIdButtonOk);  // a greyed button does nothing
    d.Enter();             // nor does Enter reach it
    EXPECT_FALSE(d.Ended());
    EXPECT_TRUE(DestroyDlgItem(dlg, kEdit));
    EXPECT_FALSE(d.Exists(kEdit));
    SetDlgItemText(dlg, kNumber, " 77 ");
    bool ok = false;
    EXPECT_EQ(GetDlgItemInt(dlg, kNumber, &ok, false), 77);
    EXPECT_TRUE(ok);
    // The number style limits typing, not text set by the program: the minus sign gets in, and
    // reading it as unsigned fails.
    SetDlgItemText(dlg, kNumber, "-5");
    GetDlgItemInt(dlg, kNumber, &ok, false);
    EXPECT_FALSE(ok);
    ListBoxReset(dlg, kList);
    EXPECT_EQ(d.Selection(kList), -1);
    SetWindowText(dlg, "\x83\x8d\x81\x5b\x83\x68");  // "ロード"
    EXPECT_EQ(d.Title(), "\x83\x8d\x81\x5b\x83\x68");
    EnableDlgItem(dlg, kIdButtonOk, true);
    d.Enter();
  });
  EXPECT_EQ(DialogBoxParam(nullptr, 110, nullptr, ListProc, 0), -1);  // OK with no selection
}

TEST_F(Dialogs, AnUnscriptedDialogIsCancelledSoRunsStayBounded) {
  EXPECT_EQ(DialogBoxParam(nullptr, 110, nullptr, ListProc, 0), -1);
  EXPECT_EQ(session_.UnscriptedDialogs(), 1);
  // A modal loop that returns without EndDialog is a cancel, even for a handler that answers OK to
  // everything; and a dialog without a handler does not run.
  auto answersOk = [](WindowHandle, uint32_t, WParam, LParam) -> intptr_t { return 1; };
  EXPECT_EQ(DialogBoxParam(nullptr, 110, nullptr, answersOk, 0), -1);
  EXPECT_EQ(DialogBoxParam(nullptr, 110, nullptr, nullptr, 0), -1);
  // Only the two dialogs that ran without a script count; the one without a handler added nothing.
  EXPECT_EQ(session_.UnscriptedDialogs(), 2);
}

}  // namespace
