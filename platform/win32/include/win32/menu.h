// Menus as data: items, states and submenus. Drawing and tracking menus on
// screen is the skinned UI's job; nothing here shows a menu.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

typedef struct tagMENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;

// Item flags of AppendMenuA, InsertMenuA, ModifyMenuA and friends.
#define MF_INSERT 0x00000000L
#define MF_CHANGE 0x00000080L
#define MF_APPEND 0x00000100L
#define MF_DELETE 0x00000200L
#define MF_REMOVE 0x00001000L
#define MF_BYCOMMAND 0x00000000L
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_UNCHECKED 0x00000000L
#define MF_CHECKED 0x00000008L
#define MF_USECHECKBITMAPS 0x00000200L
#define MF_STRING 0x00000000L
#define MF_BITMAP 0x00000004L
#define MF_OWNERDRAW 0x00000100L
#define MF_POPUP 0x00000010L
#define MF_MENUBARBREAK 0x00000020L
#define MF_MENUBREAK 0x00000040L
#define MF_UNHILITE 0x00000000L
#define MF_HILITE 0x00000080L
#define MF_DEFAULT 0x00001000L
#define MF_RIGHTJUSTIFY 0x00004000L

// MENUITEMINFOA masks, types and states.
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100
#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_RADIOCHECK 0x00000200L
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTORDER 0x00002000L
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
#define MFS_GRAYED 0x00000003L
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT

extern "C" {

LHW32_API HMENU WINAPI CreateMenu(void);
LHW32_API HMENU WINAPI CreatePopupMenu(void);
// Destroys the menu and the submenus it holds.
LHW32_API BOOL WINAPI DestroyMenu(HMENU menu);
LHW32_API BOOL WINAPI IsMenu(HMENU menu);
// With MF_POPUP, `idOrSubmenu` is the submenu; otherwise the item's command id.
LHW32_API BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubmenu, LPCSTR item);
LHW32_API BOOL WINAPI InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR item);
LHW32_API BOOL WINAPI ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR item);
LHW32_API BOOL WINAPI InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
LHW32_API BOOL WINAPI GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
LHW32_API BOOL WINAPI SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
LHW32_API int WINAPI GetMenuItemCount(HMENU menu);
LHW32_API UINT WINAPI GetMenuItemID(HMENU menu, int position);
LHW32_API HMENU WINAPI GetSubMenu(HMENU menu, int position);
LHW32_API UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
LHW32_API int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
// RemoveMenu keeps a submenu alive (the caller owns it); DeleteMenu destroys it.
LHW32_API BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags);
LHW32_API BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags);
// Both answer the previous state (MF_GRAYED/MF_DISABLED, or MF_CHECKED), or -1 when there is no such item.
LHW32_API BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
LHW32_API DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT check);
LHW32_API BOOL WINAPI CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// A menu bar built from the module's menu resource (popups become submenus); null when it is missing.
LHW32_API HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name);
LHW32_API HMENU WINAPI GetMenu(HWND hwnd);
LHW32_API BOOL WINAPI SetMenu(HWND hwnd, HMENU menu);
LHW32_API BOOL WINAPI DrawMenuBar(HWND hwnd);

}  // extern "C"
