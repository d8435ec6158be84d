#pragma once
// Modal dialogs. A dialog is a template of controls by id (static text, edit, push and radio
// buttons, list box, up-down) registered under a resource number; DialogBoxParam shows it as a modal
// in a nested loop on the UI thread, driven by a DlgProc-style handler that gets WM_INITDIALOG and
// WM_COMMAND notifications, until the handler calls EndDialog. Control texts are CP932 bytes, and
// lengths and limits count bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace platform {

enum class ControlKind { kStatic, kEdit, kButton, kRadioButton, kListBox, kUpDown };

enum ControlStyle : uint32_t {
  kEsReadOnly = 0x0800,
  kEsNumber = 0x2000,   // digits only
  kBsDefault = 0x0001,  // the push button that Enter presses
};

// Notification codes (high word of WM_COMMAND's wParam).
enum : uint16_t {
  kBnClicked = 0,
  kLbnSelChange = 1,
  kLbnDblClk = 2,
  kEnSetFocus = 0x0100,
  kEnKillFocus = 0x0200,
  kEnChange = 0x0300,
};

// Button ids every dialog knows.
enum : int { kIdButtonOk = 1, kIdButtonCancel = 2 };

struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::kStatic;
  std::string text;  // CP932
  Rect rect;         // pixels, relative to the dialog's client area
  uint32_t style = 0;
  int buddy = 0;  // up-down: the edit whose number it steps
};

struct DialogTemplate {
  std::string title;  // CP932
  int32_t width = 0;
  int32_t height = 0;
  std::vector<ControlTemplate> controls;
};

// Registers (or replaces) the template for a resource number.
void RegisterDialogTemplate(int id, DialogTemplate dialogTemplate);

using DialogProc = intptr_t (*)(WindowHandle dialog, uint32_t message, WParam wParam, LParam lParam);

// Runs the dialog modally over `parent` and returns what EndDialog was given; -1 when the template
// does not exist, there is no handler, or the modal loop ended without EndDialog. WM_INITDIALOG
// carries the focused control's id in wParam and `param` in lParam.
intptr_t DialogBoxParam(InstanceHandle instance, int templateId, WindowHandle parent, DialogProc proc,
                        LParam param);
bool EndDialog(WindowHandle dialog, intptr_t result);

// Control operations by id; each returns false (or an empty/neutral value) for an unknown id.
bool HasDlgItem(WindowHandle dialog, int id);
// On an edit this notifies EN_CHANGE, as typing would.
bool SetDlgItemText(WindowHandle dialog, int id, std::string_view cp932Text);
std::string GetDlgItemText(WindowHandle dialog, int id, size_t maxBytes);
bool SetDlgItemInt(WindowHandle dialog, int id, int64_t value, bool isSigned);
// Leading and trailing blanks are allowed; `ok` says whether the text was a number in range.
int64_t GetDlgItemInt(WindowHandle dialog, int id, bool* ok, bool isSigned);
bool EnableDlgItem(WindowHandle dialog, int id, bool enable);
bool IsDlgItemEnabled(WindowHandle dialog, int id);
bool DestroyDlgItem(WindowHandle dialog, int id);
// Moves the focus; edits hear EN_KILLFOCUS / EN_SETFOCUS.
bool SetDlgItemFocus(WindowHandle dialog, int id);
int GetDlgFocus(WindowHandle dialog);  // 0 when no control has it
uint32_t GetDlgItemStyle(WindowHandle dialog, int id);
bool SetDlgItemStyle(WindowHandle dialog, int id, uint32_t style);
bool SetEditLimit(WindowHandle dialog, int id, size_t maxBytes);
// The list box's font, as a face name and a cell height in pixels (shown in the nearest size).
bool SetDlgItemFont(WindowHandle dialog, int id, std::string_view cp932Face, int height);
bool CheckRadioButton(WindowHandle dialog, int first, int last, int check);
bool IsDlgButtonChecked(WindowHandle dialog, int id);
bool SetUpDownRange(WindowHandle dialog, int id, int lower, int upper);

int ListBoxAddString(WindowHandle dialog, int id, std::string_view cp932Text);  // index, or -1
bool ListBoxReset(WindowHandle dialog, int id);
// Selects an index (-1 clears the selection) without notifying, as a program's choice does.
bool ListBoxSetSelection(WindowHandle dialog, int id, int index);
int ListBoxGetSelection(WindowHandle dialog, int id);  // -1 when none
int ListBoxGetCount(WindowHandle dialog, int id);
std::string ListBoxGetText(WindowHandle dialog, int id, int index);

}  // namespace platform
