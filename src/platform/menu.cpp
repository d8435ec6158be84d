/*
 * Builds menus as trees of items, attaches them to windows and turns accelerator keys into
 * commands. A new menu starts in the loose set; appending it as a popup moves its ownership into
 * the parent's item, and only loose menus can be destroyed directly. Functions that take an item
 * find it through Locate, by position or by command id, except CheckMenuRadioItem, which walks a
 * range itself. Calls that touch menus or windows are passed to the UI thread first, so the shared
 * set and the trees carry no lock.
 */
#include "platform/menu.h"

#include <algorithm>
#include <set>

#include "platform/backend.h"
#include "platform/text_encoding.h"

namespace platform {
namespace {

// Menus made by CreateMenu/CreatePopupMenu that nothing owns yet.
std::set<Menu*>& LooseMenus() {
  // Membership is what marks a menu as owned by no item: AppendMenu takes a popup out when nesting
  // it, and DestroyMenu accepts nothing that is absent.
  static std::set<Menu*> menus;
  return menus;
}

// The item named by command id or position, and the menu it sits in.
Menu::Item* Locate(MenuHandle menu, uint32_t item, uint32_t flags, Menu** owner = nullptr) {
  if (!menu) return nullptr;
  // A position counts only within the given menu, whereas a command id is searched for through its
  // popups too.
  if (flags & kMfByPosition) {
    if (item >= menu->Items().size()) return nullptr;
    if (owner) *owner = menu;
    return &menu->Items()[item];
  }
  Menu* holder = menu->FindOwnerOf(item);
  if (!holder) return nullptr;
  if (owner) *owner = holder;
  return holder->FindCommand(item);
}

}  // namespace

// Finds the holding menu first and then scans that menu alone, so the pointer refers into the
// owner's item vector and lasts only until that vector changes.
Menu::Item* Menu::FindCommand(uint32_t id) {
  Menu* owner = FindOwnerOf(id);
  if (!owner) return nullptr;
  for (Item& item : owner->items_)
    if (!item.popup && !item.separator && item.id == id) return &item;
  return nullptr;
}

// Searches depth first in item order, so with duplicate ids the first one met wins, even inside an
// earlier popup. Popup items and separators never match by id.
Menu* Menu::FindOwnerOf(uint32_t id) {
  for (Item& item : items_) {
    if (item.popup) {
      if (Menu* found = item.popup->FindOwnerOf(id)) return found;
    } else if (!item.separator && item.id == id) {
      return this;
    }
  }
  return nullptr;
}

MenuHandle CreateMenu() {
  if (!IsUiThread()) return OnUiThread([] { return CreateMenu(); });
  Menu* menu = new Menu;
  LooseMenus().insert(menu);
  return menu;
}

MenuHandle CreatePopupMenu() {
  return CreateMenu();
}

bool DestroyMenu(MenuHandle menu) {
  if (!IsUiThread()) return OnUiThread([&] { return DestroyMenu(menu); });
  // Erasing compares pointers only, so a null, nested or already destroyed menu yields false
  // without being dereferenced.
  if (!LooseMenus().erase(menu)) return false;
  // Must come before the delete, while the pointer still names a live menu.
  ForgetMenu(menu);
  delete menu;
  return true;
}

bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t idOrPopup, std::string_view text) {
  if (!IsUiThread()) return OnUiThread([&] { return AppendMenu(menu, flags, idOrPopup, text); });
  if (!menu) return false;
  Menu::Item item;
  item.text = text;
  item.state = flags & (kMfGrayed | kMfDisabled | kMfChecked);
  item.radio = (flags & kMfRadioCheck) != 0;
  if (flags & kMfSeparator) {
    item.separator = true;
  } else if (flags & kMfPopup) {
    Menu* popup = reinterpret_cast<Menu*>(idOrPopup);
    // A popup that already sits in a menu is no longer loose and is refused, which keeps two items
    // from owning it. Success here passes ownership to the item below.
    if (!popup || popup == menu || !LooseMenus().erase(popup)) return false;
    item.popup.reset(popup);
  } else {
    item.id = static_cast<uint32_t>(idOrPopup);
  }
  menu->Items().push_back(std::move(item));
  return true;
}

bool DeleteMenu(MenuHandle menu, uint32_t item, uint32_t flags) {
  if (!IsUiThread()) return OnUiThread([&] { return DeleteMenu(menu, item, flags); });
  Menu* owner = nullptr;
  Menu::Item* found = Locate(menu, item, flags, &owner);
  if (!found) return false;
  auto& items = owner->Items();
  // `found` points into the owner's contiguous storage, so the subtraction gives its index.
  // Erasing also destroys a popup held by the item.
  items.erase(items.begin() + (found - items.data()));
  return true;
}

int GetMenuItemCount(MenuHandle menu) {
  if (!IsUiThread()) return OnUiThread([&] { return GetMenuItemCount(menu); });
  return menu ? static_cast<int>(menu->Items().size()) : -1;
}

MenuHandle GetSubMenu(MenuHandle menu, int position) {
  if (!IsUiThread()) return OnUiThread([&] { return GetSubMenu(menu, position); });
  if (!menu || position < 0 || static_cast<size_t>(position) >= menu->Items().size()) return nullptr;
  return menu->Items()[position].popup.get();
}

uint32_t CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
  if (!IsUiThread()) return OnUiThread([&] { return CheckMenuItem(menu, item, flags); });
  Menu::Item* found = Locate(menu, item, flags);
  if (!found) return kMenuStateMissing;
  uint32_t previous = found->state & kMfChecked;
  found->state = (found->state & ~kMfChecked) | (flags & kMfChecked);
  return previous;
}

bool CheckMenuRadioItem(MenuHandle menu, uint32_t first, uint32_t last, uint32_t check, uint32_t flags) {
  if (!IsUiThread()) return OnUiThread([&] { return CheckMenuRadioItem(menu, first, last, check, flags); });
  if (!menu) return false;
  if (flags & kMfByPosition) {
    auto& items = menu->Items();
    // The range must be ordered, lie inside the menu and contain `check`; otherwise nothing is
    // changed.
    if (first > last || last >= items.size() || check < first || check > last) return false;
    for (uint32_t i = first; i <= last; ++i) {
      items[i].state = (items[i].state & ~kMfChecked) | (i == check ? uint32_t{kMfChecked} : 0u);
      if (i == check) items[i].radio = true;
    }
    return true;
  }
  // Only the menu that holds `check` is touched. With first 10, last 12 and check 11, items 10 and
  // 12 beside it lose their check and 11 gains it; the same ids in another popup stay as they are.
  Menu* owner = menu->FindOwnerOf(check);
  if (!owner || check < first || check > last) return false;
  for (Menu::Item& item : owner->Items()) {
    if (item.popup || item.separator || item.id < first || item.id > last) continue;
    item.state = (item.state & ~kMfChecked) | (item.id == check ? uint32_t{kMfChecked} : 0u);
    if (item.id == check) item.radio = true;
  }
  return true;
}

uint32_t EnableMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
  if (!IsUiThread()) return OnUiThread([&] { return EnableMenuItem(menu, item, flags); });
  Menu::Item* found = Locate(menu, item, flags);
  if (!found) return kMenuStateMissing;
  uint32_t previous = found->state & (kMfGrayed | kMfDisabled);
  // Both bits are replaced together, so flags with neither bit enable the item; its check state
  // survives.
  found->state = (found->state & ~(kMfGrayed | kMfDisabled)) | (flags & (kMfGrayed | kMfDisabled));
  return previous;
}

uint32_t GetMenuState(MenuHandle menu, uint32_t item, uint32_t flags) {
  if (!IsUiThread()) return OnUiThread([&] { return GetMenuState(menu, item, flags); });
  Menu::Item* found = Locate(menu, item, flags);
  if (!found) return kMenuStateMissing;
  uint32_t state = found->state;
  if (found->separator) state |= kMfSeparator;
  if (found->radio) state |= kMfRadioCheck;
  if (found->popup) state |= kMfPopup | (static_cast<uint32_t>(found->popup->Items().size()) << 8);
  return state;
}

std::string GetMenuText(MenuHandle menu, uint32_t item, uint32_t flags) {
  if (!IsUiThread()) return OnUiThread([&] { return GetMenuText(menu, item, flags); });
  Menu::Item* found = Locate(menu, item, flags);
  return found ? found->text : std::string();
}

bool SetMenu(WindowHandle window, MenuHandle menu) {
  if (!IsUiThread()) return OnUiThread([&] { return SetMenu(window, menu); });
  NativeWindow* w = FindWindow(window);
  if (!w) return false;
  // A null menu only clears the attached flag; the pointer stays, so GetMenuModel and accelerators
  // still find the menu.
  if (menu) w->menu = menu;
  w->menuAttached = menu != nullptr;
  if (CurrentBackend()) CurrentBackend()->WindowChanged(*w);
  return true;
}

MenuHandle GetMenu(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return GetMenu(window); });
  NativeWindow* w = FindWindow(window);
  return w && w->menuAttached ? w->menu : nullptr;
}

MenuHandle GetMenuModel(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return GetMenuModel(window); });
  NativeWindow* w = FindWindow(window);
  return w ? w->menu : nullptr;
}

bool DrawMenuBar(WindowHandle window) {
  if (!IsUiThread()) return OnUiThread([&] { return DrawMenuBar(window); });
  NativeWindow* w = FindWindow(window);
  if (!w) return false;
  if (CurrentBackend()) CurrentBackend()->WindowChanged(*w);
  return true;
}

// Works on the CP932 bytes before converting: "E&xit" becomes "Exit" and "A&&B" becomes "A&B".
std::string MenuLabelUtf8(std::string_view cp932Text) {
  std::string plain;
  plain.reserve(cp932Text.size());
  for (size_t i = 0; i < cp932Text.size(); ++i) {
    char c = cp932Text[i];
    // A two-byte character is copied whole, because its second byte may itself lie in the
    // lead-byte range and would put the scan out of step.
    if (IsCp932LeadByte(static_cast<unsigned char>(c)) && i + 1 < cp932Text.size()) {
      plain += c;
      plain += cp932Text[++i];
    } else if (c == '&') {
      // A single marker is dropped, also at the end of the text.
      if (i + 1 < cp932Text.size() && cp932Text[i + 1] == '&') plain += cp932Text[++i];
    } else {
      plain += c;
    }
  }
  return Cp932ToUtf8(plain);
}

// True means the key is used up, even when no command was sent because of a repeat or a greyed
// item.
bool TranslateAccelerator(WindowHandle window, const AcceleratorTable& table, const Message& message) {
  if (message.message != kWmKeyDown && message.message != kWmSysKeyDown) return false;
  if (message.window != window || !IsWindow(window)) return false;
  // Modifiers must match exactly: Ctrl+Shift+S does not trigger an entry for Ctrl+S.
  const uint32_t held = message.modifiers & (kModShift | kModControl | kModAlt);
  auto entry = std::find_if(table.begin(), table.end(), [&](const Accelerator& a) {
    return a.key == message.wParam && a.modifiers == held;
  });
  if (entry == table.end()) return false;
  // Holding the key must not ask the same thing again and again.
  if (message.lParam & kKeyRepeatBit) return true;
  // The window's menu decides whether the command may run now, whether or not its bar shows.
  if (MenuHandle menu = GetMenuModel(window)) {
    // The missing value has every bit set and would pass for greyed, so it is ruled out first; a
    // command absent from the menu is still sent.
    uint32_t state = GetMenuState(menu, entry->command, kMfByCommand);
    if (state != kMenuStateMissing && (state & (kMfGrayed | kMfDisabled))) return true;
  }
  SendMessage(window, kWmCommand, MakeWParam(entry->command, 1), 0);
  return true;
}

}  // namespace platform
