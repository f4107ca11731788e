// Common controls: the tree view "SysTreeView32" and image lists, with
// Windows' message numbers, notification codes and record layouts (records
// that travel in messages keep their documented field order; pointer-sized
// fields where Windows has pointers or LPARAM). See docs/platform-controls.md.
#pragma once

#include "win32/base.h"
#include "win32/gdi.h"
#include "win32/structs.h"
#include "win32/user.h"

#include <cstddef>

// ---- initialisation ---------------------------------------------------------------------

typedef struct tagINITCOMMONCONTROLSEX {
    // Callers set this to sizeof(INITCOMMONCONTROLSEX), which is 8, before the call; on Windows
    // the size tells the callee which layout it was given.
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The union of the eight bits above, 0x01 to 0x80; ICC_STANDARD_CLASSES lies outside it and has to
// be added separately.
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

// ---- notifications ------------------------------------------------------------------------

typedef struct tagNMHDR {
    // This header comes first in the notification records below, so a WM_NOTIFY handler can read
    // lParam as NMHDR, look at code, and only then cast to the larger record.
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

// Unsigned on purpose: the codes count down from zero and wrap, so NM_CLICK is 0xFFFFFFFE and
// compares equal to the UINT in NMHDR::code without a sign mismatch.
#define NM_FIRST 0U
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// Both values have a nonzero top byte, which a colour made by RGB (0x00bbggrr) never has, so they
// cannot be mistaken for a real colour.
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u

// ---- image lists ----------------------------------------------------------------------------

struct _IMAGELIST;
typedef struct _IMAGELIST* HIMAGELIST;

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
// Also covers the bits of the depth values below, so it can serve as their mask: ILC_MASK |
// ILC_COLOR24 is 0x19, and 0x19 & 0xFE gives 0x18.
#define ILC_COLORDDB 0x000000FE
// The depth values equal the bits per pixel and are not independent flags: ILC_COLOR24 (0x18)
// contains the bits of both ILC_COLOR16 and ILC_COLOR8. Compare the whole field instead of testing
// single bits.
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_BLEND25 0x00000002
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND50 0x00000004
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020

// ---- tree view ------------------------------------------------------------------------------

#define WC_TREEVIEWA "SysTreeView32"

struct _TREEITEM;
// A pointer to a type that is only declared, so callers can store and compare handles but cannot
// look inside, and the compiler keeps them apart from other handles.
typedef struct _TREEITEM* HTREEITEM;

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_INFOTIP 0x0800
#define TVS_FULLROWSELECT 0x1000
#define TVS_NOSCROLL 0x2000
#define TVS_NONEVENHEIGHT 0x4000
#define TVS_NOHSCROLL 0x8000

#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040
#define TVIF_INTEGRAL 0x0080
#define TVIF_DI_SETITEM 0x1000

#define TVIS_FOCUSED 0x0001
#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_EXPANDPARTIAL 0x0080
#define TVIS_OVERLAYMASK 0x0F00
// Holds a one-based index into the state image list, shifted left by 12: image 2 is stored as
// 0x2000, and 0 means no state image. The overlay index is kept the same way, shifted by 8.
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

// Stored in place of a real value, the callback constants make the control ask its parent with
// TVN_GETDISPINFO whenever it needs the value.
#define I_CHILDRENCALLBACK (-1)
#define I_IMAGECALLBACK (-1)
#define I_IMAGENONE (-2)
// An all-ones pointer, not a text. Compare pszText with it before reading any characters through
// it.
#define LPSTR_TEXTCALLBACKA ((LPSTR)(LONG_PTR)-1)

// The minus applies before the cast, so the negative int is sign-extended to pointer width: with
// 8-byte pointers TVI_ROOT is 0xFFFFFFFFFFFF0000 and TVI_FIRST is one higher. These are markers to
// compare with, never items to dereference.
#define TVI_ROOT ((HTREEITEM)(ULONG_PTR)-0x10000)
#define TVI_FIRST ((HTREEITEM)(ULONG_PTR)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(ULONG_PTR)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(ULONG_PTR)-0x0FFFD)

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// Equals TVE_COLLAPSE | TVE_EXPAND, so a test of the TVE_EXPAND bit alone is also true for a
// toggle. Compare the low two bits as one number.
#define TVE_TOGGLE 0x0003
#define TVE_EXPANDPARTIAL 0x4000
// A modifier that Windows expects together with TVE_COLLAPSE (0x8001 in all); it removes the child
// items as well as collapsing the parent.
#define TVE_COLLAPSERESET 0x8000

// These are plain numbers, not flags, and travel in wParam. TVM_GETNEXTITEM and TVM_SELECTITEM
// share the set, so TVGN_CARET both reads and changes the selection.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVSIL_NORMAL 0
// Images in this list are picked by the TVIS_STATEIMAGEMASK bits of an item's state, those in the
// normal list by iImage and iSelectedImage.
#define TVSIL_STATE 2

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMSTATEICON 0x0040
// Comes to 0x46 and must be tested with &, since a hit normally reports one part. Indent, button
// and the space to the right do not count as the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

// The offsets have gaps, such as 3 and 23, because the numbers are fixed by Windows. Do not
// renumber them: TVM_SELECTITEM has to stay 0x110B.
#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_EDITLABELA (TV_FIRST + 14)
#define TVM_GETEDITCONTROL (TV_FIRST + 15)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_CREATEDRAGIMAGE (TV_FIRST + 18)
#define TVM_SORTCHILDREN (TV_FIRST + 19)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_SORTCHILDRENCB (TV_FIRST + 21)
#define TVM_ENDEDITLABELNOW (TV_FIRST + 22)
#define TVM_SETTOOLTIPS (TV_FIRST + 24)
#define TVM_GETTOOLTIPS (TV_FIRST + 25)
#define TVM_SETITEMHEIGHT (TV_FIRST + 27)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_SETBKCOLOR (TV_FIRST + 29)
#define TVM_SETTEXTCOLOR (TV_FIRST + 30)
#define TVM_GETBKCOLOR (TV_FIRST + 31)
#define TVM_GETTEXTCOLOR (TV_FIRST + 32)
#define TVM_GETITEMSTATE (TV_FIRST + 39)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA
#define TVM_EDITLABEL TVM_EDITLABELA

// Wraps like NM_FIRST, to 0xFFFFFE70, so TVN_SELCHANGINGA is 0xFFFFFE6F. The range stays clear of
// the NM_ codes, which lets one switch on NMHDR::code handle both.
#define TVN_FIRST (0U - 400U)
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)
#define TVN_SETDISPINFOA (TVN_FIRST - 4)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_BEGINDRAGA (TVN_FIRST - 7)
#define TVN_BEGINRDRAGA (TVN_FIRST - 8)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_BEGINLABELEDITA (TVN_FIRST - 10)
#define TVN_ENDLABELEDITA (TVN_FIRST - 11)
#define TVN_KEYDOWN (TVN_FIRST - 12)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_GETDISPINFO TVN_GETDISPINFOA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_BEGINDRAG TVN_BEGINDRAGA
#define TVN_BEGINRDRAG TVN_BEGINRDRAGA
#define TVN_DELETEITEM TVN_DELETEITEMA
#define TVN_BEGINLABELEDIT TVN_BEGINLABELEDITA
#define TVN_ENDLABELEDIT TVN_ENDLABELEDITA

typedef struct tagTVITEMA {
    // TVIF_ bits naming the fields that take part in the call; fields whose bit is clear are not
    // to be relied on.
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    // Selects which bits of state count. To make an item bold set both to TVIS_BOLD; to undo it
    // keep stateMask and set state to 0. Other state bits are left alone.
    UINT stateMask;
    LPSTR pszText;
    // The size of the buffer at pszText when text is being fetched; it has no meaning when text is
    // being set.
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
} TVITEMA, *LPTVITEMA;
typedef TVITEMA TVITEM;
typedef TVITEMA TV_ITEM;

// Repeats the fields of TVITEMA in the same order and adds one at the end, so code that knows only
// the shorter record can read either. Change both together.
typedef struct tagTVITEMEXA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
    // Item height in multiples of the standard height. It lies past the end of a TVITEMA, so read
    // it only when mask has TVIF_INTEGRAL.
    int iIntegral;
} TVITEMEXA, *LPTVITEMEXA;

typedef struct tagTVINSERTSTRUCTA {
    HTREEITEM hParent;
    // Either an existing sibling or one of TVI_FIRST, TVI_LAST and TVI_SORT.
    HTREEITEM hInsertAfter;
    // Both members start at the same address with the same leading fields, so callers may fill in
    // either one.
    union {
        TVITEMEXA itemex;
        TVITEMA item;
    };
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA;
typedef TVINSERTSTRUCTA TVINSERTSTRUCT;
typedef TVINSERTSTRUCTA TV_INSERTSTRUCT;

typedef struct tagNMTREEVIEWA {
    NMHDR hdr;
    // Its meaning depends on hdr.code: a TVC_ value for selection changes, a TVE_ value for
    // expanding and collapsing.
    UINT action;
    // Which of the two items is filled in also depends on the code: a selection change uses both,
    // TVN_DELETEITEM the old one, expanding and dragging the new one.
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA;
typedef NMTREEVIEWA NMTREEVIEW;
typedef NMTREEVIEWA NM_TREEVIEW;

typedef struct tagTVDISPINFOA {
    NMHDR hdr;
    // For TVN_GETDISPINFO the mask says what the parent must supply here. For TVN_ENDLABELEDIT a
    // null pszText means the edit was cancelled.
    TVITEMA item;
} NMTVDISPINFOA, *LPNMTVDISPINFOA;
typedef NMTVDISPINFOA TV_DISPINFO;
typedef NMTVDISPINFOA NMTVDISPINFO;

#pragma pack(push, 1)
// Packed to match Windows' layout: flags follows wVKey directly, at offset 26 with 8-byte pointers
// instead of 28. It is therefore misaligned; read it through the struct and not through a UINT
// pointer.
typedef struct tagTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN;
#pragma pack(pop)

typedef struct tagTVHITTESTINFO {
    // The caller fills in the point, in client coordinates; the control writes the other two
    // fields.
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO;

// The first two arguments are the lParam values of the items compared, not their handles, and the
// third is TVSORTCB::lParam. A negative result puts the first item ahead, a positive one behind.
typedef int(CALLBACK* PFNTVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

typedef struct tagTVSORTCB {
    HTREEITEM hParent;
    PFNTVCOMPARE lpfnCompare;
    LPARAM lParam;
} TVSORTCB, *LPTVSORTCB;

// These checks stop the build when a layout drifts. With 8-byte pointers NMHDR is 8 + 8 + 4 bytes
// plus 4 of tail padding, 24 in all.
static_assert(sizeof(NMHDR) == 3 * sizeof(void*));
static_assert(offsetof(TVITEMA, hItem) == sizeof(void*));
static_assert(offsetof(TVITEMA, state) == 2 * sizeof(void*));
static_assert(offsetof(TVITEMA, pszText) == 3 * sizeof(void*));
static_assert(offsetof(TVITEMA, cchTextMax) == 4 * sizeof(void*));
// With 8-byte pointers cchTextMax is at 32 and two more ints follow it, which puts cChildren at 44
// and lParam at 48 with no gap.
static_assert(offsetof(TVITEMA, cChildren) == 4 * sizeof(void*) + 12);
static_assert(offsetof(TVITEMA, lParam) == 6 * sizeof(void*));
static_assert(sizeof(TVITEMA) == 7 * sizeof(void*));
static_assert(offsetof(TVITEMEXA, iIntegral) == sizeof(TVITEMA));
static_assert(offsetof(TVINSERTSTRUCTA, hInsertAfter) == sizeof(void*));
static_assert(offsetof(TVINSERTSTRUCTA, item) == 2 * sizeof(void*));
static_assert(offsetof(NMTREEVIEWA, action) == sizeof(NMHDR));
// action is 4 bytes but takes a full pointer slot, because TVITEMA needs pointer alignment: 24 + 8
// puts itemOld at 32.
static_assert(offsetof(NMTREEVIEWA, itemOld) == sizeof(NMHDR) + sizeof(void*));
static_assert(offsetof(NMTREEVIEWA, itemNew) == offsetof(NMTREEVIEWA, itemOld) + sizeof(TVITEMA));
static_assert(offsetof(NMTREEVIEWA, ptDrag) == offsetof(NMTREEVIEWA, itemNew) + sizeof(TVITEMA));
static_assert(offsetof(NMTVDISPINFOA, item) == sizeof(NMHDR));
static_assert(offsetof(NMTVKEYDOWN, wVKey) == sizeof(NMHDR));
static_assert(offsetof(NMTVKEYDOWN, flags) == sizeof(NMHDR) + 2);
static_assert(offsetof(TVHITTESTINFO, flags) == 8);
static_assert(offsetof(TVHITTESTINFO, hItem) == (sizeof(void*) == 8 ? 16 : 12));
static_assert(offsetof(TVSORTCB, lParam) == 2 * sizeof(void*));

// Tree-view message helpers, as Windows' headers give them (functions here, so an unused
// answer is no warning).
inline HTREEITEM TreeView_InsertItem(HWND h, const TVINSERTSTRUCTA* is) {
    // SendMessageA returns only after the message is handled, so the record may live on the
    // caller's stack. The answer is the new item, or null on failure.
    return reinterpret_cast<HTREEITEM>(SendMessageA(h, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(is)));
}
inline BOOL TreeView_DeleteItem(HWND h, HTREEITEM item) {
    return static_cast<BOOL>(SendMessageA(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
}
// Passing TVI_ROOT instead of an item makes TVM_DELETEITEM clear the whole tree.
inline BOOL TreeView_DeleteAllItems(HWND h) { return TreeView_DeleteItem(h, TVI_ROOT); }
inline BOOL TreeView_Expand(HWND h, HTREEITEM item, UINT code) {
    return static_cast<BOOL>(SendMessageA(h, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM TreeView_GetNextItem(HWND h, HTREEITEM item, UINT code) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(h, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
inline HTREEITEM TreeView_GetChild(HWND h, HTREEITEM item) { return TreeView_GetNextItem(h, item, TVGN_CHILD); }
inline HTREEITEM TreeView_GetNextSibling(HWND h, HTREEITEM item) { return TreeView_GetNextItem(h, item, TVGN_NEXT); }
inline HTREEITEM TreeView_GetParent(HWND h, HTREEITEM item) { return TreeView_GetNextItem(h, item, TVGN_PARENT); }
// Selection and root belong to the whole tree, so no starting item is needed and null is passed.
inline HTREEITEM TreeView_GetSelection(HWND h) { return TreeView_GetNextItem(h, nullptr, TVGN_CARET); }
inline HTREEITEM TreeView_GetRoot(HWND h) { return TreeView_GetNextItem(h, nullptr, TVGN_ROOT); }
// code says what kind of selection is meant: TVGN_CARET selects the item, TVGN_DROPHILITE marks it
// as a drop target, TVGN_FIRSTVISIBLE scrolls it to the top.
inline BOOL TreeView_Select(HWND h, HTREEITEM item, UINT code) {
    return static_cast<BOOL>(SendMessageA(h, TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
}
inline BOOL TreeView_SelectItem(HWND h, HTREEITEM item) { return TreeView_Select(h, item, TVGN_CARET); }
// The record goes both ways: set mask and hItem first, and for text also pszText and cchTextMax.
inline BOOL TreeView_GetItem(HWND h, TVITEMA* item) {
    return static_cast<BOOL>(SendMessageA(h, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL TreeView_SetItem(HWND h, const TVITEMA* item) {
    return static_cast<BOOL>(SendMessageA(h, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item)));
}
// Answers the list that was set before, or null, so the caller can still destroy it.
inline HIMAGELIST TreeView_SetImageList(HWND h, HIMAGELIST himl, int which) {
    return reinterpret_cast<HIMAGELIST>(SendMessageA(h, TVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(himl)));
}
inline HTREEITEM TreeView_HitTest(HWND h, TVHITTESTINFO* ht) {
    return reinterpret_cast<HTREEITEM>(SendMessageA(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(ht)));
}
// The answer is the edit control's window, or null when editing did not start.
inline HWND TreeView_EditLabel(HWND h, HTREEITEM item) {
    return reinterpret_cast<HWND>(SendMessageA(h, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(item)));
}
inline UINT TreeView_GetCount(HWND h) { return static_cast<UINT>(SendMessageA(h, TVM_GETCOUNT, 0, 0)); }

extern "C" {

LHW32_API void WINAPI InitCommonControls(void);
LHW32_API BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

LHW32_API HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
LHW32_API BOOL WINAPI ImageList_Destroy(HIMAGELIST himl);
LHW32_API int WINAPI ImageList_GetImageCount(HIMAGELIST himl);
LHW32_API BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Each image is a `cx`-wide slice of the bitmap; a mask bitmap (1 = transparent) or, for
// AddMasked, the pixels of colour `mask`, make parts transparent. The first new index, or -1.
LHW32_API int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask);
LHW32_API int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF mask);
// Replaces image i with the icon (scaled to the list's size), or appends it when i is -1.
LHW32_API int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon);
// Passes -1 as the index, so it appends and answers the new image's index.
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
// Removes image i, or every image when i is -1.
LHW32_API BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i);
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
LHW32_API COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk);
LHW32_API COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl);
LHW32_API BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, UINT style);
// rgbBk: colour under transparent parts (CLR_NONE: the destination, CLR_DEFAULT: the list's);
// rgbFg: the colour ILD_BLEND25/50 mix in (CLR_DEFAULT: the highlight colour).
LHW32_API BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF rgbBk,
                                       COLORREF rgbFg, UINT style);
// Makes a new icon, which the caller must release with DestroyIcon.
LHW32_API HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);

// The drag image: a pop-up window above everything that never takes input. Positions
// are relative to the locked window's top-left corner (its window rectangle).
LHW32_API BOOL WINAPI ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot);
// A drag runs in the order BeginDrag, DragEnter, DragMove for each mouse move, DragLeave, EndDrag.
LHW32_API BOOL WINAPI ImageList_DragEnter(HWND hwndLock, int x, int y);
LHW32_API BOOL WINAPI ImageList_DragMove(int x, int y);
LHW32_API BOOL WINAPI ImageList_DragLeave(HWND hwndLock);
LHW32_API void WINAPI ImageList_EndDrag(void);
// Hide the drag image with FALSE before repainting what lies under it, then show it again with
// TRUE.
LHW32_API BOOL WINAPI ImageList_DragShowNolock(BOOL show);
LHW32_API BOOL WINAPI ImageList_SetDragCursorImage(HIMAGELIST himlDrag, int iDrag, int dxHotspot, int dyHotspot);

}  // extern "C"
