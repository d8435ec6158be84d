/*
 * Runs modal dialogs whose controls are plain records in a DialogState attached to the dialog's
 * window. DialogBoxParam builds that state from a registered template, sends the handler
 * WM_INITDIALOG, then leaves the backend's loop to run until EndDialog has marked the state as
 * ended. The item functions read and change the records by id, while the dialog_user functions
 * carry out a user's input and report it to the handler as WM_COMMAND. A handler may remove
 * controls or the whole dialog while it is being notified, so code that needs a record after a
 * notification looks it up again.
 */
#include "platform/dialog.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "platform/backend.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

// The map is built on first use, so templates can be registered during static initialisation
// whatever order the files start in.
std::map<int, DialogTemplate>& Templates() {
  static std::map<int, DialogTemplate> templates;
  return templates;
}

// The pointer leads into the dialog's control vector, so it must not be kept across a notification
// or an erase. Null covers an unknown window, a window that is no dialog, and an unknown id.
ControlState* Control(WindowHandle dialog, int id) {
  NativeWindow* w = FindWindow(dialog);
  if (!w || !w->dialog) return nullptr;
  return w->dialog->Find(id);
}

// The id goes in the low word and the code in the high word: kEnChange from control 5 arrives as
// 0x03000005. An id is cut to 16 bits on the way.
void Notify(WindowHandle dialog, int id, uint16_t code) {
  SendMessage(dialog, kWmCommand, MakeWParam(static_cast<uint16_t>(id), code), 0);
}

// Decides only where the focus starts; moving it later does not consult this.
bool TakesFocus(const ControlState& c) {
  return c.enabled && (c.kind == ControlKind::kEdit || c.kind == ControlKind::kButton ||
                       c.kind == ControlKind::kRadioButton || c.kind == ControlKind::kListBox);
}

// The window procedure of every dialog: the handler first, then what a dialog does by default.
LResult DialogWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  NativeWindow* w = FindWindow(window);
  if (!w) return 0;
  if (!w->dialog) return DefWindowProcedure(window, message, wParam, lParam);
  DialogProc proc = w->dialog->proc;
  // A nonzero return means that the handler dealt with the message, and the default steps below
  // are skipped.
  intptr_t handled = proc ? proc(window, message, wParam, lParam) : 0;
  if (handled) return handled;
  // Closing does not destroy the window: it becomes a click on Cancel, and the handler decides
  // whether that ends the dialog. The dialog need not have a Cancel button for this.
  if (message == kWmClose) {
    Notify(window, kIdButtonCancel, kBnClicked);
    return 0;
  }
  return DefWindowProcedure(window, message, wParam, lParam);
}

// Working byte by byte is sound in CP932, as the second byte of a two-byte character is never in
// the digit range. "a1-2" gives "12".
std::string Digits(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

// Which radio buttons form one group: consecutive radio buttons of the template.
std::pair<size_t, size_t> RadioGroup(DialogState& d, size_t index) {
  // Both ends are inclusive, and the control at index must itself be a radio button. For static,
  // radio, radio, button and index 2 the result is {1, 2}.
  size_t first = index, last = index;
  while (first > 0 && d.controls[first - 1].kind == ControlKind::kRadioButton) --first;
  while (last + 1 < d.controls.size() && d.controls[last + 1].kind == ControlKind::kRadioButton) ++last;
  return {first, last};
}

}  // namespace

// Where ids repeat, the first control in template order is the one found.
ControlState* DialogState::Find(int id) {
  for (ControlState& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

void RegisterDialogTemplate(int id, DialogTemplate dialogTemplate) {
  Templates()[id] = std::move(dialogTemplate);
}

intptr_t DialogBoxParam(InstanceHandle instance, int templateId, WindowHandle parent, DialogProc proc,
                        LParam param) {
  (void)instance;
  // The whole modal run moves to the UI thread, and the caller gets its result from there.
  if (!IsUiThread())
    return RunOnUiThread([=] { return DialogBoxParam(instance, templateId, parent, proc, param); });
  auto found = Templates().find(templateId);
  Backend* backend = CurrentBackend();
  if (found == Templates().end() || !backend || !proc) return -1;
  const DialogTemplate& t = found->second;

  static bool registered = false;
  // If registration fails the flag stays false, so the next dialog tries again.
  if (!registered) {
    WindowClassDesc desc;
    desc.className = "#dialog";
    desc.procedure = DialogWindowProc;
    registered = RegisterWindowClass(desc);
  }
  // Centred over the parent (or the desktop) until the handler places it.
  Rect over = GetDesktopRect();
  if (parent) GetWindowRect(parent, &over);
  // For a parent at 100 that is 640 wide and a dialog 320 wide, x is 100 + 320 / 2 = 260. A dialog
  // wider than its parent sticks out equally on both sides.
  int32_t x = over.left + (over.Width() - t.width) / 2;
  int32_t y = over.top + (over.Height() - t.height) / 2;

  auto state = std::make_unique<DialogState>();
  state->proc = proc;
  for (const ControlTemplate& c : t.controls) {
    ControlState control;
    control.id = c.id;
    control.kind = c.kind;
    control.text = c.text;
    control.rect = c.rect;
    control.style = c.style;
    control.buddy = c.buddy;
    state->controls.push_back(std::move(control));
  }
  // The first enabled control that can take the focus gets it, in template order.
  for (ControlState& c : state->controls)
    if (TakesFocus(c)) {
      state->focus = c.id;
      break;
    }
  // The record is made hidden and without a procedure run, so WM_INITDIALOG is the first message the
  // handler hears, and the dialog is shown after it.
  WindowHandle dialog =
      CreateWindowEx(0, "#dialog", t.title, 0, x, y, t.width, t.height, parent, nullptr, instance, nullptr);
  NativeWindow* w = FindWindow(dialog);
  if (!w) return -1;
  // Until this point DialogWindowProc finds no state and passes messages to the default procedure,
  // which keeps those sent during creation away from the handler.
  w->dialog = std::move(state);
  int focus = w->dialog->focus;
  // As in Win32, a nonzero return asks for the default focus, even if the handler moved it
  // meanwhile; a zero return keeps the handler's choice. The window is looked up again because the
  // handler may have destroyed it.
  if (proc(dialog, kWmInitDialog, static_cast<WParam>(focus), param) && FindWindow(dialog))
    SetDlgItemFocus(dialog, focus);
  w = FindWindow(dialog);
  if (!w) return -1;
  // A handler that already called EndDialog during WM_INITDIALOG is never shown.
  if (!w->dialog->ended) {
    ShowWindow(dialog, true);
    backend->RunDialog(*w);
  }
  w = FindWindow(dialog);
  // A modal loop that stopped without EndDialog (its window went away under it) was not answered:
  // that is a cancel, never the 0 of an OK.
  intptr_t result = w && w->dialog->ended ? w->dialog->result : -1;
  // The result lives in the window's state, so it has to be read before the window is destroyed.
  DestroyWindow(dialog);
  return result;
}

// Only marks the state; the window stays until DialogBoxParam destroys it, so a handler can go on
// using its controls after this call. A second call replaces the result.
bool EndDialog(WindowHandle dialog, intptr_t result) {
  NativeWindow* w = FindWindow(dialog);
  if (!w || !w->dialog) return false;
  w->dialog->ended = true;
  w->dialog->result = result;
  return true;
}

bool HasDlgItem(WindowHandle dialog, int id) {
  return Control(dialog, id) != nullptr;
}

bool SetDlgItemText(WindowHandle dialog, int id, std::string_view cp932Text) {
  ControlState* c = Control(dialog, id);
  if (!c) return false;
  c->text = cp932Text;
  // The text is stored first, so a handler that reads the control on EN_CHANGE gets the new value.
  // The record is not touched after the notification.
  if (c->kind == ControlKind::kEdit) Notify(dialog, id, kEnChange);
  return true;
}

std::string GetDlgItemText(WindowHandle dialog, int id, size_t maxBytes) {
  ControlState* c = Control(dialog, id);
  if (!c) return {};
  return c->text.substr(0, Cp932PrefixLength(c->text, maxBytes));
}

bool SetDlgItemInt(WindowHandle dialog, int id, int64_t value, bool isSigned) {
  // Unsigned output keeps the low 32 bits: -1 becomes "4294967295".
  std::string text = isSigned ? std::to_string(value) : std::to_string(static_cast<uint32_t>(value));
  return SetDlgItemText(dialog, id, text);
}

int64_t GetDlgItemInt(WindowHandle dialog, int id, bool* ok, bool isSigned) {
  // Cleared first, so that every early return reports failure; a returned 0 alone does not tell a
  // bad text from a zero.
  if (ok) *ok = false;
  ControlState* c = Control(dialog, id);
  if (!c) return 0;
  std::string_view text = c->text;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  int64_t value = 0;
  // Unsigned reading refuses any leading minus, even "-0".
  if (text.empty() || (!isSigned && text.front() == '-')) return 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  bool inRange = isSigned ? (value >= INT32_MIN && value <= INT32_MAX) : (value >= 0 && value <= UINT32_MAX);
  // The parse must use up the whole text: "12a" stops at the a and fails. A leading plus fails
  // too, as from_chars does not accept one. Parsing in 64 bits lets values just outside the 32-bit
  // range be seen and refused.
  if (error != std::errc() || end != text.data() + text.size() || !inRange) return 0;
  if (ok) *ok = true;
  return value;
}

bool EnableDlgItem(WindowHandle dialog, int id, bool enable) {
  ControlState* c = Control(dialog, id);
  if (!c) return false;
  c->enabled = enable;
  return true;
}

bool IsDlgItemEnabled(WindowHandle dialog, int id) {
  ControlState* c = Control(dialog, id);
  return c && c->enabled;
}

bool DestroyDlgItem(WindowHandle dialog, int id) {
  NativeWindow* w = FindWindow(dialog);
  if (!w || !w->dialog) return false;
  auto& controls = w->dialog->controls;
  auto it = std::find_if(controls.begin(), controls.end(), [&](const ControlState& c) { return c.id == id; });
  if (it == controls.end()) return false;
  // Erasing shifts the later controls, so pointers and indexes taken before this are no longer
  // valid.
  controls.erase(it);
  if (w->dialog->focus == id) w->dialog->focus = 0;
  return true;
}

bool SetDlgItemFocus(WindowHandle dialog, int id) {
  // Existence is the only condition: a disabled or static control is accepted too.
  if (!Control(dialog, id)) return false;
  dialog_user::Focus(dialog, id);
  return true;
}

int GetDlgFocus(WindowHandle dialog) {
  NativeWindow* w = FindWindow(dialog);
  return w && w->dialog ? w->dialog->focus : 0;
}

uint32_t GetDlgItemStyle(WindowHandle dialog, int id) {
  ControlState* c = Control(dialog, id);
  return c ? c->style : 0;
}

bool SetDlgItemStyle(WindowHandle dialog, int id, uint32_t style) {
  ControlState* c = Control(dialog, id);
  if (!c) return false;
  c->style = style;
  return true;
}

bool SetEditLimit(WindowHandle dialog, int id, size_t maxBytes) {
  ControlState* c = Control(dialog, id);
  if (!c || c->kind != ControlKind::kEdit) return false;
  // The limit applies to later typing; text already present, or set by SetDlgItemText, is not cut.
  c->limit = maxBytes;
  return true;
}

bool SetDlgItemFont(WindowHandle dialog, int id, std::string_view cp932Face, int height) {
  ControlState* c = Control(dialog, id);
  if (!c) return false;
  c->fontFace = cp932Face;
  c->fontHeight = height;
  return true;
}

// Goes by id alone, without looking at kinds or notifying. With first 10, last 12 and check 11,
// control 11 is checked while 10 and 12 are cleared; a check outside the range clears them all.
bool CheckRadioButton(WindowHandle dialog, int first, int last, int check) {
  NativeWindow* w = FindWindow(dialog);
  if (!w || !w->dialog) return false;
  for (ControlState& c : w->dialog->controls)
    if (c.id >= first && c.id <= last) c.checked = c.id == check;
  return true;
}

bool IsDlgButtonChecked(WindowHandle dialog, int id) {
  ControlState* c = Control(dialog, id);
  return c && c->checked;
}

// The lower value may be the larger one, since Step sorts the two.
bool SetUpDownRange(WindowHandle dialog, int id, int lower, int upper) {
  ControlState* c = Control(dialog, id);
  if (!c || c->kind != ControlKind::kUpDown) return false;
  c->lower = lower;
  c->upper = upper;
  return true;
}

int ListBoxAddString(WindowHandle dialog, int id, std::string_view cp932Text) {
  ControlState* c = Control(dialog, id);
  if (!c || c->kind != ControlKind::kListBox) return -1;
  c->items.emplace_back(cp932Text);
  return static_cast<int>(c->items.size()) - 1;
}

bool ListBoxReset(WindowHandle dialog, int id) {
  ControlState* c = Control(dialog, id);
  if (!c || c->kind != ControlKind::kListBox) return false;
  c->items.clear();
  c->selection = -1;
  return true;
}

bool ListBoxSetSelection(WindowHandle dialog, int id, int index) {
  ControlState* c = Control(dialog, id);
  if (!c || c->kind != ControlKind::kListBox) return false;
  // With three items, -1 to 2 are accepted. Any other index also clears the selection but returns
  // false. The size is cast to int because -1 compared with an unsigned size would count as huge.
  if (index < -1 || index >= static_cast<int>(c->items.size())) {
    c->selection = -1;
    return false;
  }
  c->selection = index;
  return true;
}

int ListBoxGetSelection(WindowHandle dialog, int id) {
  ControlState* c = Control(dialog, id);
  return c && c->kind == ControlKind::kListBox ? c->selection : -1;
}

int ListBoxGetCount(WindowHandle dialog, int id) {
  ControlState* c = Control(dialog, id);
  return c && c->kind == ControlKind::kListBox ? static_cast<int>(c->items.size()) : -1;
}

std::string ListBoxGetText(WindowHandle dialog, int id, int index) {
  ControlState* c = Control(dialog, id);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
  return c->items[index];
}

// ---- what a user's action does ----------------------------------------------------------------------

namespace dialog_user {

// Asking for the control that already has the focus sends nothing.
void Focus(WindowHandle dialog, int id) {
  NativeWindow* w = FindWindow(dialog);
  if (!w || !w->dialog) return;
  int old = w->dialog->focus;
  if (old == id) return;
  ControlState* before = w->dialog->Find(old);
  // The kind is noted now because the pointer may be stale once the handler has run.
  bool beforeIsEdit = before && before->kind == ControlKind::kEdit;
  // Changed before either notification, so GetDlgFocus answers with the new control in both.
  w->dialog->focus = id;
  if (beforeIsEdit) Notify(dialog, old, kEnKillFocus);
  ControlState* after = Control(dialog, id);
  if (after && after->kind == ControlKind::kEdit) Notify(dialog, id, kEnSetFocus);
}

// Replaces the edit's whole text rather than adding to it. Digit filtering comes first, then the
// byte limit, where 0 means none.
void TypeText(WindowHandle dialog, int id, std::string_view cp932Text) {
  ControlState* c = Control(dialog, id);
  if (!c || c->kind != ControlKind::kEdit || !c->enabled || (c->style & kEsReadOnly)) return;
  Focus(dialog, id);
  // The focus notifications may have removed the control, so it is looked up again inside the
  // condition; a null result is caught on the next statement.
  std::string text =
      (c = Control(dialog, id)) && (c->style & kEsNumber) ? Digits(cp932Text) : std::string(cp932Text);
  if (!c) return;
  if (c->limit) text.resize(Cp932PrefixLength(text, c->limit));
  // No EN_CHANGE when nothing changes: "1a2" typed into a digits-only edit holding "12" leaves it
  // as it is.
  if (text == c->text) return;
  c->text = std::move(text);
  Notify(dialog, id, kEnChange);
}

void Click(WindowHandle dialog, int id) {
  NativeWindow* w = FindWindow(dialog);
  if (!w || !w->dialog) return;
  ControlState* c = w->dialog->Find(id);
  if (!c || !c->enabled) return;
  if (c->kind == ControlKind::kRadioButton) {
    // Controls sit side by side in the vector, so the pointer's distance from the start is the
    // index.
    size_t index = static_cast<size_t>(c - w->dialog->controls.data());
    auto [first, last] = RadioGroup(*w->dialog, index);
    // The checks move before the notification, so the handler already reads the new choice.
    // Clicking the checked button again still notifies.
    for (size_t i = first; i <= last; ++i) w->dialog->controls[i].checked = i == index;
  } else if (c->kind != ControlKind::kButton) {
    return;
  }
  Focus(dialog, id);
  Notify(dialog, id, kBnClicked);
}

void Select(WindowHandle dialog, int id, int index) {
  ControlState* c = Control(dialog, id);
  if (!c || c->kind != ControlKind::kListBox || !c->enabled) return;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return;
  Focus(dialog, id);
  // Choosing the selected item again moves the focus but sends no change.
  if ((c = Control(dialog, id)) == nullptr || c->selection == index) return;
  c->selection = index;
  Notify(dialog, id, kLbnSelChange);
}

void DoubleClick(WindowHandle dialog, int id, int index) {
  Select(dialog, id, index);
  ControlState* c = Control(dialog, id);
  // The selection is tested again because the click may have been refused, or the handler may have
  // moved the selection on kLbnSelChange.
  if (c && c->selection == index && c->enabled) Notify(dialog, id, kLbnDblClk);
}

void Step(WindowHandle dialog, int upDownId, int delta) {
  ControlState* c = Control(dialog, upDownId);
  if (!c || c->kind != ControlKind::kUpDown || !c->enabled) return;
  int lower = c->lower, upper = c->upper, buddy = c->buddy;
  bool ok = false;
  int64_t value = GetDlgItemInt(dialog, buddy, &ok, true);
  if (!ok) value = lower;
  // In the range 1 to 10, a 9 stepped by 3 gives 12 and is held at 10. Text that is no number
  // counts as the lower value, so a step of 1 gives 2. The bounds are sorted because std::clamp
  // needs the smaller first.
  int64_t next = std::clamp<int64_t>(value + delta, std::min(lower, upper), std::max(lower, upper));
  // At the end of the range nothing is written, so no EN_CHANGE is sent; unreadable text is
  // replaced in any case.
  if (next != value || !ok) SetDlgItemInt(dialog, buddy, next, true);
}

void PressEnter(WindowHandle dialog) {
  NativeWindow* w = FindWindow(dialog);
  if (!w || !w->dialog) return;
  ControlState* focused = w->dialog->Find(w->dialog->focus);
  // A focused push button wins over the default one. If it is disabled, Enter does nothing.
  if (focused && focused->kind == ControlKind::kButton) {
    Click(dialog, focused->id);
    return;
  }
  for (ControlState& c : w->dialog->controls)
    if (c.kind == ControlKind::kButton && (c.style & kBsDefault)) {
      // A disabled default button uses up the key, without falling back to OK.
      if (c.enabled) Notify(dialog, c.id, kBnClicked);
      return;
    }
  ControlState* ok = w->dialog->Find(kIdButtonOk);
  // OK is reported even when the dialog has no control with that id; only a disabled one stops it.
  if (!ok || ok->enabled) Notify(dialog, kIdButtonOk, kBnClicked);
}

void PressEscape(WindowHandle dialog) {
  ControlState* cancel = Control(dialog, kIdButtonCancel);
  if (!cancel || cancel->enabled) Notify(dialog, kIdButtonCancel, kBnClicked);
}

}  // namespace dialog_user
}  // namespace platform
