#pragma once
// Menus and accelerators. A menu is plain data: items by command id with CP932 text, check, radio
// mark and greyed state, separators and popups. The menu given to a window stays the window's menu
// while its bar is detached (full screen), so the state read and written by id is one truth whether
// the bar shows or not, and accelerators consult it in both cases.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace platform {

enum MenuFlags : uint32_t {
  kMfByCommand = 0x0000,
  kMfByPosition = 0x0400,
  kMfEnabled = 0x0000,
  kMfGrayed = 0x0001,
  kMfDisabled = 0x0002,
  kMfUnchecked = 0x0000,
  kMfChecked = 0x0008,
  kMfPopup = 0x0010,
  kMfRadioCheck = 0x0200,
  kMfSeparator = 0x0800,
};
constexpr uint32_t kMenuStateMissing = 0xFFFFFFFF;

class Menu {
 public:
  struct Item {
    uint32_t id = 0;
    std::string text;    // CP932; '&' marks the key letter, "&&" is a literal '&'
    uint32_t state = 0;  // kMfGrayed, kMfDisabled, kMfChecked
    bool separator = false;
    bool radio = false;  // checked items show a radio mark instead of a tick
    std::unique_ptr<Menu> popup;
  };

  std::vector<Item>& Items() { return items_; }
  const std::vector<Item>& Items() const { return items_; }
  // The item with this command id, searched through the popups; null when there is none.
  Item* FindCommand(uint32_t id);
  // The menu holding that item (this one or a popup below it).
  Menu* FindOwnerOf(uint32_t id);

 private:
  std::vector<Item> items_;
};

MenuHandle CreateMenu();
MenuHandle CreatePopupMenu();
// Destroys a menu that is not inside another; a window holding it loses its menu.
bool DestroyMenu(MenuHandle menu);
// kMfPopup: `idOrPopup` is a popup made by CreatePopupMenu, which the menu then owns.
bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t idOrPopup, std::string_view text);
// Removes an item (destroying its popup) by command or position.
bool DeleteMenu(MenuHandle menu, uint32_t item, uint32_t flags);
int GetMenuItemCount(MenuHandle menu);
MenuHandle GetSubMenu(MenuHandle menu, int position);
// Returns the previous check state (kMfChecked or 0), or kMenuStateMissing.
uint32_t CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags);
// Checks `check` with a radio mark and unchecks the other items from `first` to `last` beside it.
bool CheckMenuRadioItem(MenuHandle menu, uint32_t first, uint32_t last, uint32_t check, uint32_t flags);
// Returns the previous kMfGrayed/kMfDisabled bits, or kMenuStateMissing.
uint32_t EnableMenuItem(MenuHandle menu, uint32_t item, uint32_t flags);
// kMfChecked, kMfGrayed, kMfDisabled, kMfSeparator, kMfRadioCheck bits; kMenuStateMissing.
uint32_t GetMenuState(MenuHandle menu, uint32_t item, uint32_t flags);
// CP932 text of an item ('&' markers kept).
std::string GetMenuText(MenuHandle menu, uint32_t item, uint32_t flags);

// Attaches (menu) or detaches (null) the menu bar. Detaching keeps the menu as the window's model.
bool SetMenu(WindowHandle window, MenuHandle menu);
// The attached menu, or null while detached.
MenuHandle GetMenu(WindowHandle window);
// The window's menu whether attached or not.
MenuHandle GetMenuModel(WindowHandle window);
bool DrawMenuBar(WindowHandle window);

// Text to show for a menu item: CP932 -> UTF-8, each '&' marker dropped so the key letter shows.
std::string MenuLabelUtf8(std::string_view cp932Text);

struct Accelerator {
  uint32_t modifiers = 0;  // kModShift, kModControl, kModAlt, exactly as held
  uint16_t key = 0;        // virtual key code
  uint16_t command = 0;
};
using AcceleratorTable = std::vector<Accelerator>;

// Turns a key-down that matches an entry into WM_COMMAND (notification 1) sent to `window`, and
// returns true when the key belonged to an entry. A key held down (repeat) sends nothing again, and
// an entry whose item is greyed or disabled in the window's menu sends nothing, attached or not.
bool TranslateAccelerator(WindowHandle window, const AcceleratorTable& table, const Message& message);

}  // namespace platform
