// Menus as data: items, states and submenus, and pop-up menus tracked on
// screen (TrackPopupMenu, TrackPopupMenuEx). Menu bars are drawn and tracked
// by the skinned UI.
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

// TrackPopupMenu(Ex) flags.
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_HORIZONTAL 0x0000L
#define TPM_VERTICAL 0x0040L
#define TPM_NONOTIFY 0x0080L
#define TPM_RETURNCMD 0x0100L
#define TPM_RECURSE 0x0001L
#define TPM_NOANIMATION 0x4000L

typedef struct tagTPMPARAMS {
    UINT cbSize;
    RECT rcExclude;  // screen coordinates the menu must not cover
} TPMPARAMS, *LPTPMPARAMS;
static_assert(sizeof(TPMPARAMS) == 20, "TPMPARAMS is 20 bytes");

#define ERROR_POPUP_ALREADY_ACTIVE 1446L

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

// Shows the pop-up menu and tracks it until an item is chosen or the menu is
// dismissed (Esc, a click elsewhere). With TPM_RETURNCMD the answer is the
// chosen command id (0: none); otherwise the choice is posted to `hwnd` as
// WM_COMMAND and the answer is nonzero on success. The answer hook of
// win32/headless_input.h may choose for the user.
LHW32_API BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params);
LHW32_API BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd,
                                     const RECT* ignored);
// The screen rectangle of an item (by position) of a pop-up menu on screen now.
LHW32_API BOOL WINAPI GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect);
// Closes the menu the calling thread tracks, as if it were dismissed.
LHW32_API BOOL WINAPI EndMenu(void);

}  // extern "C"
