// Menus as data: item lists with types, states, ids, strings and submenus.
#include "resource_p.h"
#include "win32/menu.h"
#include "window_p.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace lh::win32 {

namespace {

// Largest depth a by-command search descends into submenus (menus may be shared in cycles).
constexpr int kMaxMenuDepth = 32;

// One entry of a menu. The defaults give an enabled text item with id 0. Handles are stored as
// plain values, so a submenu may be destroyed while an entry still names it, and readers look the
// handle up again before they use it.
struct MenuItem {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    HMENU submenu = nullptr;
    HBITMAP checked = nullptr;
    HBITMAP unchecked = nullptr;
    ULONG_PTR data = 0;
    std::string text;
    // Set for MFT_BITMAP items or through MIIM_BITMAP. Nothing here destroys the bitmap.
    HBITMAP bitmap = nullptr;
};

// The object behind an HMENU. An entry's index in items is its position, so inserting or erasing
// shifts the positions after it.
class Menu : public HandleObject {
public:
    Menu() : HandleObject(HandleKind::Menu) {}
    bool popup = true;
    std::vector<MenuItem> items;
};

// Guards the items of all menus. It must be recursive: LoadMenuA holds it while insertItem takes
// it again on the same thread.
std::recursive_mutex& menuMutex() {
    // Never deleted, so the mutex stays usable while static objects are torn down at exit.
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

// The answer shares ownership, so the menu object outlives the removal of its handle while a
// caller still works on it. Callers that must not touch the last error use handleObject directly.
std::shared_ptr<Menu> menuOf(HMENU h) {
    auto m = handleObject<Menu>(h, HandleKind::Menu);
    if (!m)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

// Finds an item by position, or by command id through submenus; answers the
// menu holding it and the index.
bool locate(const std::shared_ptr<Menu>& menu, UINT item, bool byPosition, std::shared_ptr<Menu>& holder,
            std::size_t& index, int depth = 0) {
    // A position counts in the given menu alone; submenus are not entered.
    if (byPosition) {
        if (item >= menu->items.size())
            return false;
        holder = menu;
        index = item;
        return true;
    }
    // Commands of this menu are tried before any submenu, so with a duplicate id the outer item
    // wins.
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& it = menu->items[i];
        if (!it.submenu && it.id == item) {
            holder = menu;
            index = i;
            return true;
        }
    }
    // Ends the search when menus contain each other, which would otherwise recurse without end.
    if (depth >= kMaxMenuDepth)
        return false;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const MenuItem& it = menu->items[i];
        if (!it.submenu)
            continue;
        // An entry whose submenu handle is dead is passed over here, though its own id can still
        // match below.
        if (auto sub = handleObject<Menu>(it.submenu, HandleKind::Menu))
            if (locate(sub, item, false, holder, index, depth + 1))
                return true;
        // Tested after the submenu's contents, so a command inside the popup beats the popup's own
        // id.
        if (it.id == item) {  // a popup item may be found by its id too
            holder = menu;
            index = i;
            return true;
        }
    }
    return false;
}

// locate() for calls that report a missing item as ERROR_MENU_ITEM_NOT_FOUND.
bool locateItem(const std::shared_ptr<Menu>& menu, UINT item, bool byPosition, std::shared_ptr<Menu>& holder,
                std::size_t& index) {
    if (locate(menu, item, byPosition, holder, index))
        return true;
    SetLastError(1456);  // ERROR_MENU_ITEM_NOT_FOUND
    return false;
}

// Builds an entry from the older flag style, where the text argument is a string, a bitmap handle
// or owner data depending on the flags. AppendMenuA, InsertMenuA, ModifyMenuA and the resource
// loader share it. Flags outside the masks, such as MF_BYPOSITION, are not stored.
MenuItem itemFromFlags(UINT flags, UINT_PTR idOrSub, LPCSTR text) {
    MenuItem it;
    it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    // An item disabled through these flags is also stored as grayed.
    if (it.state & MF_DISABLED)
        it.state |= MF_GRAYED;
    it.type = flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY | MF_OWNERDRAW);
    // The order decides when flags are combined: separator, then bitmap, then owner-draw, then
    // text. A separator drops the text argument, and a null text leaves the string empty.
    if (flags & MF_SEPARATOR) {
        it.type |= MFT_SEPARATOR;
    } else if (flags & MF_BITMAP) {
        it.type |= MFT_BITMAP;
        it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
    } else if (flags & MF_OWNERDRAW) {
        it.data = reinterpret_cast<ULONG_PTR>(text);
    } else if (text) {
        it.text = text;
    }
    // For a popup the argument is the submenu's handle. Its low bits also serve as the id, which
    // is how a by-command search can match the popup.
    if (flags & MF_POPUP) {
        it.submenu = reinterpret_cast<HMENU>(idOrSub);
        it.id = static_cast<UINT>(idOrSub);
    } else {
        it.id = static_cast<UINT>(idOrSub);
    }
    return it;
}

// Exactly two record sizes pass; null or any other size fails, and callers then report
// ERROR_INVALID_PARAMETER.
bool validInfoSize(const MENUITEMINFOA* info) {
    // The older record stops before hbmpItem.
    return info && (info->cbSize == sizeof(MENUITEMINFOA) || info->cbSize == offsetof(MENUITEMINFOA, hbmpItem));
}

// Copies just the members named by fMask. InsertMenuItemA starts from a default entry and
// SetMenuItemInfoA from the existing one, so unnamed members keep their defaults or their old
// values.
void applyInfo(MenuItem& it, const MENUITEMINFOA& info) {
    UINT mask = info.fMask;
    // MIIM_TYPE sets the type together with what dwTypeData means for it. A change to a separator
    // or owner-draw item keeps the old text stored.
    if (mask & MIIM_TYPE) {
        it.type = info.fType;
        it.bitmap = nullptr;
        if (info.fType & MFT_BITMAP)
            it.bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
        else if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)))
            it.text = info.dwTypeData ? info.dwTypeData : "";
    }
    // MIIM_FTYPE brings no bitmap handle, so the stored MFT_BITMAP bit stays as it is and the
    // caller's is ignored.
    if (mask & MIIM_FTYPE)
        it.type = (it.type & MFT_BITMAP) | (info.fType & ~static_cast<UINT>(MFT_BITMAP));
    if (mask & MIIM_STRING)
        it.text = info.dwTypeData ? info.dwTypeData : "";
    if (mask & MIIM_BITMAP)
        it.bitmap = info.hbmpItem;
    if (mask & MIIM_STATE)
        it.state = info.fState;
    if (mask & MIIM_ID)
        it.id = info.wID;
    if (mask & MIIM_SUBMENU)
        it.submenu = info.hSubMenu;
    if (mask & MIIM_CHECKMARKS) {
        it.checked = info.hbmpChecked;
        it.unchecked = info.hbmpUnchecked;
    }
    if (mask & MIIM_DATA)
        it.data = info.dwItemData;
}

// Every new entry goes through here. Position -1 by command means append, which AppendMenuA and
// the resource loader use.
bool insertItem(HMENU h, UINT position, bool byPosition, MenuItem item) {
    auto menu = menuOf(h);
    if (!menu)
        return false;
    // Refused before anything changes, so a dead submenu handle leaves the menu as it was.
    if (item.submenu && !handleObject<Menu>(item.submenu, HandleKind::Menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    std::shared_ptr<Menu> holder = menu;
    std::size_t index = menu->items.size();
    if (byPosition) {
        // Positions past the end append: position 10 in a menu of 3 entries becomes index 3.
        index = std::min<std::size_t>(position, menu->items.size());
    } else if (position != static_cast<UINT>(-1)) {
        // A command found in a submenu moves holder there, so the new entry lands in that submenu,
        // just before the found one.
        if (!locate(menu, position, false, holder, index))
            index = menu->items.size(), holder = menu;  // unknown command: append, as Windows does
    }
    holder->items.insert(holder->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    return true;
}

// Removes a menu's handle and those of its submenus. The local pointer keeps the items readable
// after the handle is gone.
void destroyTree(HMENU h, int depth) {
    auto menu = handleObject<Menu>(h, HandleKind::Menu);
    if (!menu)
        return;
    // Done before descending: if menus form a cycle, the second visit finds no object and stops.
    handles().remove(h, HandleKind::Menu);
    if (depth >= kMaxMenuDepth)
        return;
    for (auto& it : menu->items)
        if (it.submenu)
            destroyTree(it.submenu, depth + 1);
}

// Answers null with ERROR_NOT_ENOUGH_MEMORY when the handle table takes no more.
HMENU newMenu(bool popup) {
    auto m = std::make_shared<Menu>();
    m->popup = popup;
    HANDLE h = handles().insert(m);
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<HMENU>(h);
}

// Appends the resource's entries in order, recursing for popups. On failure the menu is left
// partly filled and the caller destroys it.
bool fillFromResource(HMENU menu, const std::vector<res::MenuItem>& items, int depth) {
    if (depth >= kMaxMenuDepth)
        return false;
    for (const auto& it : items) {
        // MF_POPUP is put back below only together with a real submenu handle.
        UINT flags = it.flags & ~static_cast<UINT>(MF_POPUP | MF_BYPOSITION);
        if (it.flags & MF_POPUP) {
            HMENU sub = newMenu(true);
            // The submenu is filled before it is attached. If either step fails, the parent does
            // not yet refer to it, so it must be destroyed here; the caller's cleanup walks down
            // from the root and would miss it.
            if (!sub || !fillFromResource(sub, it.items, depth + 1) ||
                !insertItem(menu, static_cast<UINT>(-1), false,
                            itemFromFlags(flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), it.text.c_str()))) {
                destroyTree(sub, 0);
                return false;
            }
        } else {
            const char* text = (flags & MF_SEPARATOR) ? nullptr : it.text.c_str();
            if (!insertItem(menu, static_cast<UINT>(-1), false, itemFromFlags(flags, it.id, text)))
                return false;
        }
    }
    return true;
}

}  // namespace

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

HMENU WINAPI CreateMenu(void) { return newMenu(false); }
HMENU WINAPI CreatePopupMenu(void) { return newMenu(true); }

BOOL WINAPI DestroyMenu(HMENU menu) {
    // Called for its error code, since destroyTree is silent about a bad handle.
    if (!menuOf(menu))
        return FALSE;
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    destroyTree(menu, 0);
    return TRUE;
}

BOOL WINAPI IsMenu(HMENU menu) { return handleObject<Menu>(menu, HandleKind::Menu) != nullptr; }

BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCSTR item) {
    return insertItem(menu, static_cast<UINT>(-1), false, itemFromFlags(flags, idOrSubmenu, item)) ? TRUE : FALSE;
}

BOOL WINAPI InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR item) {
    // MF_BYPOSITION settles whether position is an index or the command to insert before.
    return insertItem(menu, position, (flags & MF_BYPOSITION) != 0, itemFromFlags(flags, idOrSubmenu, item)) ? TRUE
                                                                                                               : FALSE;
}

BOOL WINAPI InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    if (!validInfoSize(info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MenuItem it;
    applyInfo(it, *info);
    return insertItem(menu, item, byPosition != FALSE, std::move(it)) ? TRUE : FALSE;
}

BOOL WINAPI ModifyMenuA(HMENU h, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text) {
    auto menu = menuOf(h);
    if (!menu)
        return FALSE;
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    std::shared_ptr<Menu> holder;
    std::size_t index;
    if (!locateItem(menu, position, (flags & MF_BYPOSITION) != 0, holder, index))
        return FALSE;
    MenuItem& it = holder->items[index];
    // Saved before the entry is overwritten. The replaced submenu is destroyed unless the same
    // handle is put back, which must leave it alive.
    HMENU oldSub = it.submenu;
    it = itemFromFlags(flags, idOrSubmenu, text);
    if (oldSub && oldSub != it.submenu)
        destroyTree(oldSub, 0);
    return TRUE;
}

BOOL WINAPI GetMenuItemInfoA(HMENU h, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
    if (!validInfoSize(info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto menu = menuOf(h);
    if (!menu)
        return FALSE;
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    std::shared_ptr<Menu> holder;
    std::size_t index;
    if (!locateItem(menu, item, byPosition != FALSE, holder, index))
        return FALSE;
    const MenuItem& it = holder->items[index];
    UINT mask = info->fMask;
    // MIIM_TYPE asks for text just for string items, because for the other types dwTypeData does
    // not hold a string.
    bool wantsText = (mask & MIIM_STRING) || ((mask & MIIM_TYPE) && !(it.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)));
    if (mask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = it.type;
    if ((mask & MIIM_TYPE) && (it.type & MFT_BITMAP))
        info->dwTypeData = reinterpret_cast<LPSTR>(it.bitmap);
    if (wantsText) {
        UINT len = static_cast<UINT>(it.text.size());
        // Copies at most cch - 1 characters and ends them with a zero: "Open" with cch 3 gives
        // "Op" and cch 2. Without a buffer cch becomes the full length, 4, so the caller needs
        // room for cch + 1.
        if (info->dwTypeData && info->cch > 0) {
            UINT n = std::min(len, info->cch - 1);
            std::memcpy(info->dwTypeData, it.text.data(), n);
            info->dwTypeData[n] = 0;
            info->cch = n;
        } else {
            info->cch = len;
        }
    }
    if (mask & MIIM_BITMAP)
        info->hbmpItem = info->cbSize == sizeof(MENUITEMINFOA) ? it.bitmap : nullptr;
    if (mask & MIIM_STATE)
        info->fState = it.state;
    if (mask & MIIM_ID)
        info->wID = it.id;
    if (mask & MIIM_SUBMENU)
        info->hSubMenu = it.submenu;
    if (mask & MIIM_CHECKMARKS) {
        info->hbmpChecked = it.checked;
        info->hbmpUnchecked = it.unchecked;
    }
    if (mask & MIIM_DATA)
        info->dwItemData = it.data;
    return TRUE;
}

BOOL WINAPI SetMenuItemInfoA(HMENU h, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    if (!validInfoSize(info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto menu = menuOf(h);
    if (!menu)
        return FALSE;
    // A null hSubMenu passes, since it detaches the submenu.
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu && !handleObject<Menu>(info->hSubMenu, HandleKind::Menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    std::shared_ptr<Menu> holder;
    std::size_t index;
    if (!locateItem(menu, item, byPosition != FALSE, holder, index))
        return FALSE;
    // Unlike ModifyMenuA, this leaves a replaced submenu alive, and its handle still works.
    applyInfo(holder->items[index], *info);
    return TRUE;
}

int WINAPI GetMenuItemCount(HMENU h) {
    auto menu = menuOf(h);
    if (!menu)
        return -1;
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    return static_cast<int>(menu->items.size());
}

UINT WINAPI GetMenuItemID(HMENU h, int position) {
    auto menu = menuOf(h);
    if (!menu || position < 0)
        return static_cast<UINT>(-1);
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    if (static_cast<std::size_t>(position) >= menu->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& it = menu->items[static_cast<std::size_t>(position)];
    // A popup answers -1, the same as a bad menu or position.
    return it.submenu ? static_cast<UINT>(-1) : it.id;
}

HMENU WINAPI GetSubMenu(HMENU h, int position) {
    auto menu = menuOf(h);
    if (!menu || position < 0)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    if (static_cast<std::size_t>(position) >= menu->items.size())
        return nullptr;
    // Null for a plain command. The handle is given as stored, without a check that the submenu
    // still exists.
    return menu->items[static_cast<std::size_t>(position)].submenu;
}

UINT WINAPI GetMenuState(HMENU h, UINT item, UINT flags) {
    auto menu = menuOf(h);
    if (!menu)
        return static_cast<UINT>(-1);
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    std::shared_ptr<Menu> holder;
    std::size_t index;
    // Uses locate, not locateItem, so a missing item gives -1 without setting the last error.
    if (!locate(menu, item, (flags & MF_BYPOSITION) != 0, holder, index))
        return static_cast<UINT>(-1);
    const MenuItem& it = holder->items[index];
    UINT r = it.state | it.type;
    if (it.submenu) {
        auto sub = handleObject<Menu>(it.submenu, HandleKind::Menu);
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // A popup packs its entry count into the second byte and keeps just the low byte of the
        // flags. A grayed popup with 3 entries gives 0x311: count 3, MF_POPUP 0x10 and MF_GRAYED
        // 1. A count of 256 shows as 0.
        r = ((count & 0xFF) << 8) | (r & 0xFF) | MF_POPUP;
    }
    return r;
}

int WINAPI GetMenuStringA(HMENU h, UINT item, LPSTR buffer, int size, UINT flags) {
    auto menu = menuOf(h);
    if (!menu)
        return 0;
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    std::shared_ptr<Menu> holder;
    std::size_t index;
    if (!locate(menu, item, (flags & MF_BYPOSITION) != 0, holder, index))
        return 0;
    const std::string& text = holder->items[index].text;
    // Without a usable buffer the answer is the full length, not counting the ending zero.
    if (!buffer || size <= 0)
        return static_cast<int>(text.size());
    int n = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = 0;
    return n;
}

static BOOL removeItem(HMENU h, UINT position, UINT flags, bool destroySub) {
    auto menu = menuOf(h);
    if (!menu)
        return FALSE;
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    std::shared_ptr<Menu> holder;
    std::size_t index;
    if (!locateItem(menu, position, (flags & MF_BYPOSITION) != 0, holder, index))
        return FALSE;
    // Read before the erase, which destroys the entry.
    HMENU sub = holder->items[index].submenu;
    holder->items.erase(holder->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (destroySub && sub)
        destroyTree(sub, 0);
    return TRUE;
}

// The submenu survives here and can be attached elsewhere; DeleteMenu destroys it with the item.
BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) { return removeItem(menu, position, flags, false); }
BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) { return removeItem(menu, position, flags, true); }

BOOL WINAPI EnableMenuItem(HMENU h, UINT item, UINT enable) {
    auto menu = menuOf(h);
    if (!menu)
        return -1;
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    std::shared_ptr<Menu> holder;
    std::size_t index;
    if (!locate(menu, item, (enable & MF_BYPOSITION) != 0, holder, index))
        return -1;
    MenuItem& it = holder->items[index];
    // The previous bits are the return value, so 0 means the item was enabled, and -1 means it was
    // not found.
    UINT old = it.state & (MF_GRAYED | MF_DISABLED);
    it.state = (it.state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

DWORD WINAPI CheckMenuItem(HMENU h, UINT item, UINT check) {
    auto menu = menuOf(h);
    if (!menu)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    std::shared_ptr<Menu> holder;
    std::size_t index;
    if (!locate(menu, item, (check & MF_BYPOSITION) != 0, holder, index))
        return static_cast<DWORD>(-1);
    MenuItem& it = holder->items[index];
    DWORD old = it.state & MF_CHECKED;
    // Flags other than MF_CHECKED in the request do not reach the state.
    it.state = (it.state & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return old;
}

BOOL WINAPI CheckMenuRadioItem(HMENU h, UINT first, UINT last, UINT check, UINT flags) {
    auto menu = menuOf(h);
    if (!menu)
        return FALSE;
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    bool byPos = (flags & MF_BYPOSITION) != 0;
    bool found = false;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        MenuItem& it = menu->items[i];
        // Looks at this menu's own entries, by index or by id. With range 10 to 12 and check 11,
        // item 11 gets the mark and 10 and 12 lose theirs. Popups in the range are skipped.
        UINT key = byPos ? static_cast<UINT>(i) : it.id;
        if (key < first || key > last || it.submenu)
            continue;
        if (key == check) {
            it.state |= MF_CHECKED;
            it.type |= MFT_RADIOCHECK;
            found = true;
        } else {
            it.state &= ~static_cast<UINT>(MF_CHECKED);
        }
    }
    return found ? TRUE : FALSE;
}

HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name) {
    auto res = loadMenuResource(instance, name);
    if (!res)
        return nullptr;
    HMENU menu = newMenu(false);
    if (!menu)
        return nullptr;
    // Held over the whole fill, so other threads that take the mutex do not see the items half
    // loaded.
    std::lock_guard<std::recursive_mutex> g(menuMutex());
    if (!fillFromResource(menu, res->items, 0)) {
        destroyTree(menu, 0);
        return nullptr;
    }
    return menu;
}

HMENU WINAPI GetMenu(HWND hwnd) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return nullptr;
    auto lock = lockWm();
    // A window's id field holds the menu handle for a top-level window and the control id for a
    // child, so a child answers null.
    return w->isChild() ? nullptr : reinterpret_cast<HMENU>(w->id);
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
    auto w = checkedWindow(hwnd);
    if (!w)
        return FALSE;
    // Null is allowed and takes the menu off the window.
    if (menu && !menuOf(menu))
        return FALSE;
    auto lock = lockWm();
    if (w->isChild()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The former menu is not destroyed; its handle stays with the caller.
    w->id = reinterpret_cast<UINT_PTR>(menu);
    return TRUE;
}

// Nothing is drawn; the answer tells whether the window exists.
BOOL WINAPI DrawMenuBar(HWND hwnd) { return IsWindow(hwnd); }

}  // extern "C"
