// Window classes, windows, messages, timers, painting, input, capture, focus, hooks, system metrics.
#pragma once

#include "win32/base.h"
#include "win32/structs.h"

// Declares the window manager's interface: the records, numbers and C functions with which a
// program registers a class, creates windows and runs a message loop. Control goes from class
// registration through CreateWindowExA to GetMessageA and DispatchMessageA, which brings a message
// to its window's WNDPROC; DefWindowProcA takes what that procedure leaves over. A message carries
// its data in one WPARAM and one LPARAM, so a constant has meaning only beside its own message,
// field or index, and numbers repeat freely between groups. The closing sections add scroll bars,
// the edit control, the caret and pixel scrolling.
typedef DWORD_PTR* PDWORD_PTR;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// The last argument is a 32-bit millisecond tick count, which wraps after about 49.7 days; compare
// two of them by unsigned subtraction, not with < or >.
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// Returning FALSE ends the enumeration early, so a callback that forgets to return TRUE sees one
// window and no more.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
// A negative code is not for the hook: it must go straight to CallNextHookEx, and that call's
// answer be returned.
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

// Cuts the value to 16 bits before widening it to a pointer, so 0x1C001 becomes 0xC001. The result
// is a number in a pointer's clothes; code that takes a class name must test for it before reading
// it as a string.
#define MAKEINTATOM(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Besides a real brush this may hold a COLOR_* index plus one cast to HBRUSH. The one is added
    // because COLOR_SCROLLBAR is 0 and would look like no brush.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, *LPWNDCLASSA, *PWNDCLASSA;

// WNDCLASSA with cbSize in front and hIconSm at the end. The extra first field shifts the ones
// after it, so the two records cannot be cast to one another; set cbSize to sizeof(WNDCLASSEXA)
// before use.
typedef struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA, *LPWNDCLASSEXA, *PWNDCLASSEXA;

// The fields run in the reverse order of CreateWindowExA's parameters, from param down to exStyle.
// Hence cy stands before cx and y before x, which is easy to get wrong in a positional
// initializer.
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

// Filled by BeginPaint and handed back unchanged to EndPaint, so keep it alive for the whole of
// the painting.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT, *PPAINTSTRUCT;

// WM_WINDOWPOSCHANGING passes a pointer to this record, and what the window procedure writes into
// it alters the pending move. The x, y, cx and cy values count only where flags lacks SWP_NOMOVE
// or SWP_NOSIZE.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;

typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO, *PMINMAXINFO;

// rgrc stays the first field so that rgrc[0] sits at offset 0. WM_NCCALCSIZE passes this record
// when wParam is TRUE and a lone RECT when it is FALSE, and code that adjusts just the first
// rectangle can treat both alike.
typedef struct tagNCCALCSIZE_PARAMS {
    RECT rgrc[3];
    LPWINDOWPOS lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

typedef struct tagWINDOWPLACEMENT {
    // Holds sizeof(WINDOWPLACEMENT) and is set by the caller before both reading and writing a
    // placement.
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
} WINDOWPLACEMENT, *LPWINDOWPLACEMENT, *PWINDOWPLACEMENT;

// The receiver may use lpData only while it handles WM_COPYDATA and must copy what it keeps. Send
// the message rather than post it, since the sender's buffer has to outlive the handling.
typedef struct tagCOPYDATASTRUCT {
    ULONG_PTR dwData;
    DWORD cbData;
    LPVOID lpData;
} COPYDATASTRUCT, *PCOPYDATASTRUCT;

typedef struct tagMOUSEHOOKSTRUCT {
    POINT pt;
    HWND hwnd;
    UINT wHitTestCode;
    ULONG_PTR dwExtraInfo;
} MOUSEHOOKSTRUCT, *LPMOUSEHOOKSTRUCT, *PMOUSEHOOKSTRUCT;

// The message fields are in the reverse order of a WNDPROC's parameters, so fill and read them by
// name.
typedef struct tagCWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
} CWPSTRUCT, *PCWPSTRUCT, *LPCWPSTRUCT;

typedef struct tagTRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;

// Goes with WM_STYLECHANGING and WM_STYLECHANGED, whose wParam is GWL_STYLE or GWL_EXSTYLE and
// tells which set of bits these are; the same value means different things in the two sets.
typedef struct tagSTYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000
// Lies above the low 16 bits, so class styles must not be squeezed into a WORD.
#define CS_DROPSHADOW 0x00020000

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// This is bit 31, so a style held in a LONG, as in CREATESTRUCTA, turns negative. Test it with &
// instead of comparing magnitudes.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME. A window with only a border also gives a nonzero (style &
// WS_CAPTION), so a test for a title bar must compare the result with WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. For a child control the
// bit is about keyboard navigation, for a framed window about title bar buttons, so look at the
// kind of window before reading it.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// Adds up to 0x00CF0000. WS_OVERLAPPED adds nothing, being 0, and for the same reason cannot be
// tested with &.
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_LAYERED 0x00080000L
#define WS_EX_NOACTIVATE 0x08000000L

// The smallest int, -2147483648, outside any sensible coordinate. Check for it before doing
// arithmetic on a position or size, as adding a negative offset overflows.
#define CW_USEDEFAULT ((int)0x80000000)

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
// A second name for the same number, so a switch with a case for both names does not compile.
#define WM_WININICHANGE WM_SETTINGCHANGE
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_GETMINMAXINFO 0x0024
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_DISPLAYCHANGE 0x007E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
// The last message a window receives, after WM_DESTROY and its children's destruction. Per-window
// data is best freed here, since messages between the two may still need it.
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// The non-client mouse messages mirror the client ones 0x160 lower: 0x00A0 + 0x160 is
// WM_MOUSEMOVE. Their parameters differ, though: wParam is a hit-test code, not MK_* flags, and
// lParam holds screen coordinates.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
// With WM_KEYLAST this gives the bounds for a GetMessageA or PeekMessageA filter. The span 0x0100
// to 0x0109 takes in WM_CHAR and the system keys as well as plain key presses.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
// The control colour messages pass a device context in wParam, and the procedure answers with a
// background brush. The control does not take over that brush, so its maker must keep it alive and
// delete it later.
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
// As a filter, WM_MOUSEFIRST to WM_MOUSELAST covers 0x0200 to 0x020A. The WM_NC* mouse messages
// and WM_MOUSELEAVE fall outside it.
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Unlike the other client mouse messages this one carries screen coordinates in lParam; convert
// them with ScreenToClient before hit testing.
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSELAST 0x020A
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_NEXTMENU 0x0213
#define WM_SIZING 0x0214
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_DEVICECHANGE 0x0219
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_DROPFILES 0x0233
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_DRAWCLIPBOARD 0x0308
#define WM_CHANGECBCHAIN 0x030D
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
#define WM_APP 0x8000
// Numbers from here up to WM_APP belong to the window's class, so one number means different
// things to different classes: UDM_SETRANGE is WM_USER + 101 = 0x0465. Send them only to a window
// whose class is known; use WM_APP and up for an application's own messages.
#define WM_USER 0x0400

// WM_SIZE wParam.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// WM_ACTIVATE wParam.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_MOUSEACTIVATE answers.
#define MA_ACTIVATE 1
// The answers pair up: 1 and 2 activate the window, 3 and 4 do not, and the second of a pair also
// discards the click.
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_NCHITTEST answers.
#define HTERROR (-2)
// Negative, so keep hit-test answers signed. It passes the search on to windows lying beneath in
// the same thread, which lets a child give its parent the mouse.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
// From here to HTBOTTOMRIGHT the sizing edges and corners are consecutive, 10 to 17, so one range
// check finds them. HTBORDER, 18, is a border that does not size and stays outside the range.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
#define HTHELP 21

// Mouse key flags (wParam of mouse messages).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
// One notch of a classic wheel. Finer wheels report smaller steps, so add them up and act per 120,
// keeping the remainder: three steps of 40 make one notch.
#define WHEEL_DELTA 120
// The cast to short restores the sign that HIWORD loses: a high word of 0xFF88 is 65416 unsigned
// but -120 as a short, one notch towards the user.
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))
#define GET_KEYSTATE_WPARAM(wParam) (LOWORD(wParam))

// WM_SYSCOMMAND wParam.
#define SC_SIZE 0xF000
// The low four bits of WM_SYSCOMMAND's wParam are used by the system, so mask before comparing:
// 0xF012 & 0xFFF0 gives 0xF010, SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

// SetWindowPos flags and insert-after values.
#define SWP_NOSIZE 0x0001
// The SWP_NO* flags switch parts off, so flags of 0 means move, size and restack together. A plain
// move needs SWP_NOSIZE | SWP_NOZORDER, or the zeros passed for the rest take effect.
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Makes the window compute its frame anew through WM_NCCALCSIZE even when its size stays the same.
// Without it a frame style changed by SetWindowLongA may not show.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
#define SWP_DEFERERASE 0x2000
#define SWP_ASYNCWINDOWPOS 0x4000
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// The negative values are markers widened to pointer size, not windows. They make sense only as an
// insert-after argument, except HWND_MESSAGE, which is given as a parent.
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)
#define HWND_BROADCAST ((HWND)0xffff)
#define HWND_DESKTOP ((HWND)0)

// WINDOWPLACEMENT flags.
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
// Gives the topmost child; GW_HWNDNEXT then walks down the z-order. Do not destroy or restack
// windows during such a walk, as it can lose its place or loop; EnumChildWindows suits that
// better.
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

// GetAncestor.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// ChildWindowFromPointEx flags.
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004

// Get/SetWindowLong indexes.
#define GWL_WNDPROC (-4)
// Negative indexes name built-in fields; indexes from 0 up are byte offsets into the cbWndExtra
// bytes of the class. A pointer kept at offset 0 of a 64-bit program thus needs cbWndExtra of at
// least 8.
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
// The GWLP_* numbers equal their GWL_* twins, so the compiler will not notice the wrong accessor.
// Read pointers and handles through the LongPtr functions: the plain ones carry 32 bits and cut
// off the upper half of a 64-bit address.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)

// Get/SetClassLong indexes.
#define GCL_MENUNAME (-8)
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCL_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCL_HICONSM (-34)
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCLP_WNDPROC (-24)
#define GCLP_HICONSM (-34)

// PeekMessage flags.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// SendMessageTimeout flags.
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

// InSendMessageEx answers.
#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
// Added to ISMEX_SEND rather than replacing it. A sender is still blocked when (answer &
// (ISMEX_REPLIED | ISMEX_SEND)) equals ISMEX_SEND.
#define ISMEX_REPLIED 0x00000008

// RedrawWindow flags.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
// Undoes RDW_INVALIDATE, as RDW_NOERASE, RDW_NOINTERNALPAINT and RDW_NOFRAME undo their own
// counterparts; do not pass both of a pair in one call.
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// GetDCEx flags.
#define DCX_WINDOW 0x00000001L
#define DCX_CACHE 0x00000002L
#define DCX_NORESETATTRS 0x00000004L
#define DCX_CLIPCHILDREN 0x00000008L
#define DCX_CLIPSIBLINGS 0x00000010L
#define DCX_PARENTCLIP 0x00000020L
// The region given to GetDCEx counts only with this flag or DCX_INTERSECTRGN, which cut it out of,
// or cut down to it, the visible area.
#define DCX_EXCLUDERGN 0x00000040L
#define DCX_INTERSECTRGN 0x00000080L
#define DCX_LOCKWINDOWUPDATE 0x00000400L
#define DCX_VALIDATE 0x00200000L

// ScrollWindowEx flags.
#define SW_SCROLLCHILDREN 0x0001
// These SW_* values are for ScrollWindowEx alone. They overlap the ShowWindow commands, where 2 is
// SW_SHOWMINIMIZED.
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

// Hooks.
#define WH_MSGFILTER (-1)
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_MOUSE 7
#define WH_CALLWNDPROCRET 12
#define WH_KEYBOARD_LL 13
#define WH_MOUSE_LL 14
#define HC_ACTION 0
#define HC_GETNEXT 1
#define HC_SKIP 2
// Tells a hook that the message was only peeked at and stays queued. The hook will meet it again,
// so counting it here would count it twice.
#define HC_NOREMOVE 3

// TrackMouseEvent flags.
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_NONCLIENT 0x00000010
#define TME_QUERY 0x40000000
// Combined with the kind to stop, as in TME_CANCEL | TME_LEAVE; alone it names nothing to cancel.
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF

// Virtual keys.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
// Virtual keys are not MK_* bits: the middle button is 4 here but 0x10 there, where 4 is MK_SHIFT.
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
// VK_PRIOR and VK_NEXT are the Page Up and Page Down keys.
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The digits run on from here, so keypad digit n is VK_NUMPAD0 + n. The main digits and the
// letters have no names because their codes are the characters '0' to '9' and 'A' to 'Z'.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The left and right codes are for asking GetKeyState or GetAsyncKeyState. Key messages bring
// plain VK_SHIFT, VK_CONTROL or VK_MENU in wParam.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// System metrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
// The height of the arrow on a vertical bar; the width of that bar is SM_CXVSCROLL. The horizontal
// pair is crossed likewise: SM_CYHSCROLL is the bar's thickness, SM_CXHSCROLL its arrow's width.
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_MOUSEPRESENT 19
#define SM_MOUSEWHEELPRESENT 75
// The origin of the area spanning the monitors can be negative, when one stands left of or above
// the primary, so do not take 0 as the smallest coordinate.
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXDRAG 68
#define SM_CYDRAG 69

// SystemParametersInfo actions.
#define SPI_GETWORKAREA 0x0030
#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETMOUSEHOVERTIME 0x0066
#define SPI_GETWHEELSCROLLLINES 0x0068

// System colours.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
// One of several names for 20. Tables and switches over colours must list such an index once.
#define COLOR_3DHIGHLIGHT 20
#define COLOR_3DHILIGHT 20
#define COLOR_BTNHILIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30

// Built-in "Static" control.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_GRAYFRAME 0x00000008L
#define SS_WHITEFRAME 0x00000009L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_BITMAP 0x0000000EL
#define SS_ETCHEDFRAME 0x00000012L
// The low five bits hold a number, not flags: SS_ICON is 3, the same as SS_CENTER | SS_RIGHT. Mask
// first, then compare with ==.
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_NOTIFY 0x00000100L
#define SS_CENTERIMAGE 0x00000200L
#define SS_SUNKEN 0x00001000L
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define STN_CLICKED 0
#define STN_DBLCLK 1

// Built-in "Button" control.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_USERBUTTON 0x00000008L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_OWNERDRAW 0x0000000BL
// Button kinds are numbers in the low four bits. BS_AUTORADIOBUTTON, 9, contains the bit of
// BS_DEFPUSHBUTTON, so a test without the mask and == takes one for the other.
#define BS_TYPEMASK 0x0000000FL
#define BS_LEFTTEXT 0x00000020L
#define BS_PUSHLIKE 0x00001000L
#define BS_NOTIFY 0x00004000L
#define BS_FLAT 0x00008000L
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
// BM_GETSTATE mixes this and BST_FOCUS with the check state. A checked button with the focus gives
// 0x0009, so mask with 3 before comparing with BST_CHECKED.
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
// Arrives in the high word of WM_COMMAND's wParam, where a menu choice also has 0. A nonzero
// lParam, the control's handle, tells a button from a menu.
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7

// WM_PARENTNOTIFY and WM_SHOWWINDOW lParam values.
#define SW_PARENTCLOSING 1
#define SW_OTHERZOOM 2
#define SW_PARENTOPENING 3
#define SW_OTHERUNZOOM 4

#define USER_TIMER_MINIMUM 0x0000000A
// The largest period that stays positive in a signed 32-bit integer, nearly 25 days of
// milliseconds.
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

extern "C" {

// Window classes.
LHW32_API ATOM WINAPI RegisterClassA(const WNDCLASSA* wc);
LHW32_API ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
LHW32_API BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
LHW32_API BOOL WINAPI GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA out);
LHW32_API BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA out);
LHW32_API int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int size);
LHW32_API DWORD WINAPI GetClassLongA(HWND hwnd, int index);
// The value belongs to the class, so a change reaches its other windows too, not just hwnd; to
// alter one window use SetWindowLongPtrA.
LHW32_API DWORD WINAPI SetClassLongA(HWND hwnd, int index, LONG value);
LHW32_API ULONG_PTR WINAPI GetClassLongPtrA(HWND hwnd, int index);
LHW32_API ULONG_PTR WINAPI SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);

// Windows.
LHW32_API HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                      int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
LHW32_API BOOL WINAPI DestroyWindow(HWND hwnd);
LHW32_API LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Subclassing goes through here: a replacement procedure passes on what it does not handle with
// the value that SetWindowLongPtrA returned for GWLP_WNDPROC. Use this rather than calling that
// value directly, as it need not be a plain function address.
LHW32_API LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LHW32_API LONG WINAPI GetWindowLongA(HWND hwnd, int index);
LHW32_API LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value);
LHW32_API LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index);
// Returns the previous value, which may rightly be 0. To tell that from a failure, clear the last
// error before the call and read it afterwards.
LHW32_API LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LHW32_API WORD WINAPI GetWindowWord(HWND hwnd, int index);
LHW32_API WORD WINAPI SetWindowWord(HWND hwnd, int index, WORD value);
LHW32_API BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text);
LHW32_API int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
// Counts without the closing zero, while GetWindowTextA's size includes it, so allocate this
// length plus one.
LHW32_API int WINAPI GetWindowTextLengthA(HWND hwnd);
LHW32_API DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
LHW32_API int WINAPI GetDlgCtrlID(HWND hwnd);
LHW32_API HWND WINAPI GetDlgItem(HWND parent, int id);

// Tree, owner and z-order.
LHW32_API HWND WINAPI GetDesktopWindow(void);
// For a popup window this can answer the owner instead of a parent; GetAncestor with GA_PARENT
// gives the real parent.
LHW32_API HWND WINAPI GetParent(HWND hwnd);
LHW32_API HWND WINAPI SetParent(HWND child, HWND newParent);
LHW32_API HWND WINAPI GetWindow(HWND hwnd, UINT relation);
LHW32_API HWND WINAPI GetAncestor(HWND hwnd, UINT flags);
LHW32_API HWND WINAPI GetTopWindow(HWND hwnd);
LHW32_API HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName);
LHW32_API HWND WINAPI FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
LHW32_API BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam);
LHW32_API BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
LHW32_API BOOL WINAPI EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
LHW32_API BOOL WINAPI IsWindow(HWND hwnd);
LHW32_API BOOL WINAPI IsWindowVisible(HWND hwnd);
LHW32_API BOOL WINAPI IsChild(HWND parent, HWND hwnd);
LHW32_API BOOL WINAPI IsWindowEnabled(HWND hwnd);
LHW32_API BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
LHW32_API BOOL WINAPI BringWindowToTop(HWND hwnd);

// Placement.
LHW32_API BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
LHW32_API BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
LHW32_API BOOL WINAPI ShowWindow(HWND hwnd, int cmd);
LHW32_API BOOL WINAPI IsZoomed(HWND hwnd);
LHW32_API BOOL WINAPI IsIconic(HWND hwnd);
LHW32_API BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
LHW32_API BOOL WINAPI SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
LHW32_API BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect);
// Client coordinates, so left and top are 0 and right and bottom are the width and height;
// GetWindowRect answers in screen coordinates.
LHW32_API BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect);
// Turns a wanted client rectangle into the window rectangle around it. Starting from 0, 0 the left
// and top become negative under a frame, so pass right - left and bottom - top as the size. Scroll
// bars are not counted.
LHW32_API BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
LHW32_API BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
LHW32_API BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point);
LHW32_API BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point);
// A RECT can be passed as two points, cast with a count of 2, because its four LONGs match two
// POINTs: 16 bytes against 2 * 8. A null window stands for the screen.
LHW32_API int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
LHW32_API HWND WINAPI WindowFromPoint(POINT point);
LHW32_API HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point);
LHW32_API HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
// On success the window owns the region (the caller must not use or delete it again).
LHW32_API int WINAPI SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
LHW32_API int WINAPI GetWindowRgn(HWND hwnd, HRGN region);

// Messages.
LHW32_API LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LHW32_API LRESULT WINAPI SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                             UINT timeoutMs, PDWORD_PTR result);
LHW32_API BOOL WINAPI SendNotifyMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so lParam must not point to the caller's locals; hand
// over heap memory and let the receiver free it.
LHW32_API BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LHW32_API BOOL WINAPI PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
LHW32_API BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// With PM_NOREMOVE the message stays queued, and a loop that never fetches it finds the same one
// again and again.
LHW32_API BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
LHW32_API BOOL WINAPI WaitMessage(void);
// Waits for the objects or for input in the calling thread's queue. Messages
// sent from other threads are served while it waits; a posted message (any
// QS_* bit but QS_SENDMESSAGE alone) ends the wait with WAIT_OBJECT_0 + count.
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
// Comes to 0xBF and leaves out QS_SENDMESSAGE; QS_ALLINPUT adds it for 0xFF. QS_ALLPOSTMESSAGE,
// 0x0100, is in neither.
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)
LHW32_API DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                                 DWORD milliseconds, DWORD wakeMask);
// Makes WM_CHAR messages out of key presses by posting them, so call it before DispatchMessageA;
// without it a window gets keys but no characters.
LHW32_API BOOL WINAPI TranslateMessage(const MSG* msg);
LHW32_API LRESULT WINAPI DispatchMessageA(const MSG* msg);
// GetMessageA answers 0 once it meets the resulting WM_QUIT, and the exit code is in that
// message's wParam. A nested message loop that takes it must post it again for the outer one.
LHW32_API void WINAPI PostQuitMessage(int exitCode);
LHW32_API BOOL WINAPI InSendMessage(void);
LHW32_API DWORD WINAPI InSendMessageEx(LPVOID reserved);
// Lets the waiting sender go on at once with this result; what the window procedure returns later
// no longer reaches it.
LHW32_API BOOL WINAPI ReplyMessage(LRESULT result);
LHW32_API DWORD WINAPI GetMessagePos(void);
LHW32_API LONG WINAPI GetMessageTime(void);
// The number is known only at run time, so it cannot be a case label; compare it with if.
LHW32_API UINT WINAPI RegisterWindowMessageA(LPCSTR name);

// Timers.
LHW32_API UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
// Does not withdraw a WM_TIMER already in the queue, so a handler should cope with one late call.
LHW32_API BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id);

// Painting.
LHW32_API BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
LHW32_API BOOL WINAPI InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
LHW32_API BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect);
LHW32_API BOOL WINAPI ValidateRgn(HWND hwnd, HRGN region);
LHW32_API BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
LHW32_API int WINAPI GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
LHW32_API BOOL WINAPI UpdateWindow(HWND hwnd);
LHW32_API BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
LHW32_API HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
// Pairs with BeginPaint, which clears the update region. A WM_PAINT handler that skips the pair
// leaves the region set and is asked to paint again without end.
LHW32_API BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
LHW32_API HDC WINAPI GetDC(HWND hwnd);
LHW32_API HDC WINAPI GetWindowDC(HWND hwnd);
LHW32_API HDC WINAPI GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
// For contexts from GetDC, GetWindowDC and GetDCEx; one from BeginPaint goes back through
// EndPaint.
LHW32_API int WINAPI ReleaseDC(HWND hwnd, HDC hdc);
LHW32_API HWND WINAPI WindowFromDC(HDC hdc);

// Input, capture, focus and activation.
LHW32_API HWND WINAPI SetCapture(HWND hwnd);
LHW32_API BOOL WINAPI ReleaseCapture(void);
LHW32_API HWND WINAPI GetCapture(void);
LHW32_API HWND WINAPI SetFocus(HWND hwnd);
LHW32_API HWND WINAPI GetFocus(void);
LHW32_API HWND WINAPI SetActiveWindow(HWND hwnd);
LHW32_API HWND WINAPI GetActiveWindow(void);
LHW32_API HWND WINAPI GetForegroundWindow(void);
LHW32_API BOOL WINAPI SetForegroundWindow(HWND hwnd);
// The top bit means down, so the SHORT is negative; the lowest bit is the toggle of keys such as
// Caps Lock. The state is that of the message being handled, whereas GetAsyncKeyState asks for the
// present moment.
LHW32_API SHORT WINAPI GetKeyState(int vk);
LHW32_API SHORT WINAPI GetAsyncKeyState(int vk);
LHW32_API BOOL WINAPI GetKeyboardState(PBYTE state);
LHW32_API BOOL WINAPI GetCursorPos(LPPOINT point);
LHW32_API BOOL WINAPI SetCursorPos(int x, int y);
LHW32_API HCURSOR WINAPI SetCursor(HCURSOR cursor);
LHW32_API HCURSOR WINAPI GetCursor(void);
// Moves a counter up or down and returns it; the cursor shows while it is 0 or more. Two hiding
// calls therefore need two showing calls.
LHW32_API int WINAPI ShowCursor(BOOL show);
LHW32_API BOOL WINAPI ClipCursor(const RECT* rect);
LHW32_API BOOL WINAPI GetClipCursor(LPRECT rect);
LHW32_API UINT WINAPI GetDoubleClickTime(void);
LHW32_API BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT track);

// Hooks.
LHW32_API HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
LHW32_API LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
LHW32_API BOOL WINAPI UnhookWindowsHookEx(HHOOK hook);

// System metrics and colours.
LHW32_API int WINAPI GetSystemMetrics(int index);
// The action decides what pvParam points to: a RECT for SPI_GETWORKAREA, a UINT for
// SPI_GETWHEELSCROLLLINES. The compiler cannot check this, and a wrong type is overwritten.
LHW32_API BOOL WINAPI SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni);
LHW32_API DWORD WINAPI GetSysColor(int index);
// The brush belongs to the system, so the caller does not delete it.
LHW32_API HBRUSH WINAPI GetSysColorBrush(int index);

}  // extern "C"

// ---- Scroll bars, the "Edit" control and the caret (scrollbar.cpp, edit.cpp, caret.cpp) ----

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
// The scroll message has only 16 bits for the position, so 70000 arrives as 4464. For larger
// ranges call GetScrollInfo with SIF_TRACKPOS and use nTrackPos.
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
// Leaves out SIF_DISABLENOSCROLL, which is a request and not a value to copy: 1 | 2 | 4 | 0x10 is
// 0x17.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002

#ifndef ERROR_NO_SCROLLBARS
#define ERROR_NO_SCROLLBARS 1447L
#define ERROR_INVALID_SCROLLBAR_RANGE 1448L
#endif

#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L

#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    // The page shortens the reach of the thumb: the highest position is nMax - nPage + 1. With
    // nMin 0, nMax 99 and nPage 10 that is 90, showing 90 to 99.
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SCROLL 0x00B5
#define EM_LINESCROLL 0x00B6
#define EM_SCROLLCARET 0x00B7
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_LINEINDEX 0x00BB
#define EM_LINELENGTH 0x00C1
#define EM_REPLACESEL 0x00C2
// The first WORD of the buffer must hold its size before the call, and the copied line gets no
// closing zero; add one yourself from the returned length.
#define EM_GETLINE 0x00C4
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_LINEFROMCHAR 0x00C9
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETFIRSTVISIBLELINE 0x00CE
#define EM_SETREADONLY 0x00CF
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_SETMARGINS 0x00D3
#define EM_GETMARGINS 0x00D4
#define EM_GETLIMITTEXT 0x00D5
#define EM_POSFROMCHAR 0x00D6
#define EM_CHARFROMPOS 0x00D7

#define EC_LEFTMARGIN 0x0001
#define EC_RIGHTMARGIN 0x0002
#define EC_USEFONTINFO 0xFFFF

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
// Sent after the changed text has been drawn; EN_UPDATE comes before the drawing.
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

#ifndef DLGC_WANTARROWS
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// The same bit as DLGC_WANTALLKEYS: a control that claims one message claims the keys in general.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
#endif

extern "C" {

// Scroll bars of a window (SB_HORZ, SB_VERT) or of a "ScrollBar" control (SB_CTL). The
// values are kept even when the window shows no bar, so a window that hides its native
// bars (WM_NCCALCSIZE answered without the default) still reads them back.
LHW32_API int WINAPI SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw);
// Set cbSize and fMask first; the mask selects which fields are filled, and the others keep what
// they held.
LHW32_API BOOL WINAPI GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info);
LHW32_API int WINAPI SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
LHW32_API int WINAPI GetScrollPos(HWND hwnd, int bar);
LHW32_API BOOL WINAPI SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
LHW32_API BOOL WINAPI GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos);
LHW32_API BOOL WINAPI ShowScrollBar(HWND hwnd, int bar, BOOL show);
LHW32_API BOOL WINAPI EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

// The caret: one per thread, shown in the window that made it.
LHW32_API BOOL WINAPI CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
LHW32_API BOOL WINAPI DestroyCaret(void);
// Hiding adds up, so the caret needs as many ShowCaret calls as HideCaret ones. CreateCaret makes
// it hidden, hence the first call.
LHW32_API BOOL WINAPI ShowCaret(HWND hwnd);
LHW32_API BOOL WINAPI HideCaret(HWND hwnd);
LHW32_API BOOL WINAPI SetCaretPos(int x, int y);
LHW32_API BOOL WINAPI GetCaretPos(LPPOINT point);
LHW32_API UINT WINAPI GetCaretBlinkTime(void);

}  // extern "C"

// Scrolling pixels: ScrollDC moves the bits of any DC (window or memory) and
// reports what the move uncovered in device (client) coordinates; the window
// forms scroll a window's client area and can invalidate what was uncovered.
extern "C" {

// Positive dx and dy move the bits right and down. With dy -16 on an area 100 high, the strip from
// 84 to 100 is uncovered and reported for redrawing.
LHW32_API BOOL WINAPI ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                               LPRECT updateRect);
LHW32_API int WINAPI ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                                    LPRECT updateRect, UINT flags);
// The short form has no outputs; use ScrollWindowEx to learn the uncovered region or to choose its
// flags.
LHW32_API BOOL WINAPI ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

}  // extern "C"
