// Message boxes, help calls, beeps and dialogs. Message boxes and modal
// dialogs ask the answer hook of win32/headless_input.h first and are recorded.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"
#include "win32/user.h"

// MessageBoxA buttons, icons and default buttons.
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_CANCELTRYCONTINUE 0x00000006L
// The button set is a number from 0 to 6, not a set of bits, so mask first and compare for
// equality. MB_YESNOCANCEL is 3 and MB_RETRYCANCEL is 5; a test with & MB_OKCANCEL would match
// both.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
// 0x30 has the bits of both MB_ICONHAND and MB_ICONQUESTION, so the icon too must be masked with
// MB_ICONMASK and compared as a value.
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0L
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
// (type & MB_DEFMASK) >> 8 gives the default button counted from zero: 0x200 becomes 2, the third
// button.
#define MB_DEFMASK 0x00000F00L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_TOPMOST 0x00040000L

// Dialog answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// WinHelpA commands.
#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_INDEX 0x0003L
// Same value as HELP_INDEX, so a switch over the commands can hold one of the two cases, not both.
#define HELP_CONTENTS 0x0003L
#define HELP_HELPONHELP 0x0004L
#define HELP_SETINDEX 0x0005L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FORCEFILE 0x0009L
#define HELP_KEY 0x0101L
#define HELP_COMMAND 0x0102L
#define HELP_PARTIALKEY 0x0105L
#define HELP_FINDER 0x000BL

extern "C" {

LHW32_API int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
LHW32_API BOOL WINAPI MessageBeep(UINT type);
LHW32_API BOOL WINAPI WinHelpA(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR data);

// ---- dialogs ---------------------------------------------------------------------------

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// The binary templates of the ...Indirect... calls, laid out as documented: each
// DLGTEMPLATE or DLGITEMTEMPLATE is followed by UTF-16 menu, class and title
// fields (0x0000: none; 0xFFFF then a WORD: an ordinal; else zero-terminated text),
// items on 4-byte boundaries. DLGTEMPLATEEX starts with dlgVer 1 and 0xFFFF.
#pragma pack(push, 2)
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    // Number of DLGITEMTEMPLATE records that follow the header and its variable fields; a reader
    // has no other end mark for the list.
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE, *LPDLGTEMPLATEA;
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    // Sixteen bits wide: an id given as -1 is stored as 0xFFFF and reads back as 65535 once
    // widened to int.
    WORD id;
} DLGITEMTEMPLATE;
#pragma pack(pop)
// 4 + 4 + 2 + 4 * 2 = 18. Without the 2-byte packing the DWORD members would round the size up to
// 20, and the fields after the header would be read two bytes too late.
static_assert(sizeof(DLGTEMPLATE) == 18, "DLGTEMPLATE is 18 bytes");
static_assert(sizeof(DLGITEMTEMPLATE) == 18, "DLGITEMTEMPLATE is 18 bytes");

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_3DLOOK 0x04L
#define DS_FIXEDSYS 0x08L
#define DS_NOFAILCREATE 0x10L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
// Two bits, 0x48. Compare (style & DS_SHELLFONT) == DS_SHELLFONT, since a plain DS_SETFONT dialog
// already makes the masked value non-zero.
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Extra bytes of a dialog window: pointer-sized, as on 64-bit Windows.
#define DWLP_MSGRESULT 0
// With 8-byte pointers the slots lie at 0, 8 and 16. The casts to int keep the unsigned type of
// sizeof out of offsets that are passed as int.
#define DWLP_DLGPROC (DWLP_MSGRESULT + (int)sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + (int)sizeof(DLGPROC))
// The three named slots take 24 of these 48 bytes. A window class of its own that serves dialogs
// has to reserve at least this much and put its own extra bytes behind it.
#define DLGWINDOWEXTRA 48

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// Shares its bit with DLGC_WANTALLKEYS, so an answer of 0x0004 can't tell which of the two was
// meant.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define WM_NEXTDLGCTL 0x0028
#ifndef WM_VKEYTOITEM
// This one name guards all four messages: a header that defines it earlier must define the other
// three as well, or they stay undefined.
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#endif
// Numbers from WM_USER up belong to the window class that receives them, so send the DM_ messages
// to dialogs alone; another class may read the same number as something else.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DM_REPOSITION (WM_USER + 2)
// High word of a DM_GETDEFID answer that carries an id in its low word: default button 1 gives
// 0x534B0001, while 0 means there is none.
#define DC_HASDEFID 0x534B

// WM_ENTERIDLE's wParam: what the thread idles in.
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

// The class of dialogs whose template names none.
#define WC_DIALOGA "#32770"

LHW32_API INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                                         LPARAM initParam);
LHW32_API INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                                 DLGPROC proc, LPARAM initParam);
// Modeless: the call returns the window while the dialog is still open, so the caller's message
// loop has to pass messages through IsDialogMessageA for Tab, Enter and Escape to work. Such a
// dialog is closed with DestroyWindow; EndDialog belongs to the DialogBox calls, whose return
// value it sets.
LHW32_API HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc,
                                         LPARAM initParam);
LHW32_API HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                                 DLGPROC proc, LPARAM initParam);
LHW32_API BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
LHW32_API LRESULT WINAPI DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
LHW32_API BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg);
// Turns dialog units into pixels in place: x counts quarters and y eighths of the font's base
// size. With a base of 8 by 16, a width of 40 becomes 80 and a height of 14 becomes 28.
LHW32_API BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect);
LHW32_API LONG WINAPI GetDialogBaseUnits(void);
LHW32_API HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
LHW32_API HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
LHW32_API BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
LHW32_API UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
LHW32_API BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// 0 can be a real number or a failed conversion; translated tells them apart. A signed result
// comes back as UINT, so -5 arrives as 4294967291 and needs a cast to int.
LHW32_API UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LHW32_API LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
LHW32_API BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
LHW32_API UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
LHW32_API BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);

}  // extern "C"
