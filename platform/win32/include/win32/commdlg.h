// The common dialogs: open and save file names (GetOpenFileNameA,
// GetSaveFileNameA) and the folder browser (SHBrowseForFolderA), with
// CommDlgExtendedError. See docs/platform-shell.md.
//
// Each is a modal top-level window made of the layer's controls over the shell
// namespace: a folder list or tree, a file list, the name "Edit", the filter,
// OK and Cancel; Enter is OK, Esc is Cancel, Tab moves the focus. On the
// headless display a test's common-dialog hook (below) may answer one outright;
// every call is recorded either way.
#pragma once

#include "win32/base.h"
#include "win32/commctrl.h"
#include "win32/shell.h"
#include "win32/structs.h"
#include "win32/user.h"

#include <functional>
#include <string>
#include <vector>

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // pairs of zero-ended texts (shown name, patterns ';'-separated), one more zero at the end
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based; 0 takes the first pair
    LPSTR lpstrFile;     // in: the initial name; out: the chosen path(s)
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
static_assert(offsetof(OPENFILENAMEA, hwndOwner) == sizeof(void*) &&
              offsetof(OPENFILENAMEA, nFilterIndex) == 5 * sizeof(void*) + 4 &&
              offsetof(OPENFILENAMEA, lpstrFile) == 6 * sizeof(void*) &&
              offsetof(OPENFILENAMEA, Flags) == 12 * sizeof(void*) &&
              offsetof(OPENFILENAMEA, nFileOffset) == 12 * sizeof(void*) + 4 &&
              offsetof(OPENFILENAMEA, lpstrDefExt) == 13 * sizeof(void*) &&
              offsetof(OPENFILENAMEA, pvReserved) == 17 * sizeof(void*));
typedef OPENFILENAMEA* LPOPENFILENAMEA;
// The structure without its last three fields, as older callers pass it.
#define OPENFILENAME_SIZE_VERSION_400A offsetof(OPENFILENAMEA, pvReserved)

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_ENABLETEMPLATE 0x00000040
#define OFN_NOVALIDATE 0x00000100
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_EXPLORER 0x00080000
#define OFN_NODEREFERENCELINKS 0x00100000
#define OFN_LONGNAMES 0x00200000
#define OFN_ENABLESIZING 0x00800000
#define OFN_FORCESHOWHIDDEN 0x10000000

#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_MEMALLOCFAILURE 0x0009
#define CDERR_DIALOGFAILURE 0xFFFF
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// Notices a hook gets (WM_NOTIFY with an OFNOTIFYA; code in hdr.code). A
// nonzero DWLP_MSGRESULT of the hook's window answering CDN_FILEOK keeps the
// dialog open.
#define CDN_FIRST (0U - 601U)
#define CDN_INITDONE (CDN_FIRST - 0x0000)
#define CDN_SELCHANGE (CDN_FIRST - 0x0001)
#define CDN_FOLDERCHANGE (CDN_FIRST - 0x0002)
#define CDN_FILEOK (CDN_FIRST - 0x0005)
#define CDN_TYPECHANGE (CDN_FIRST - 0x0006)

struct OFNOTIFYA {
    NMHDR hdr;
    LPOPENFILENAMEA lpOFN;
    LPSTR pszFile;
};
typedef OFNOTIFYA* LPOFNOTIFYA;

// Messages a hook sends to the dialog (its window's parent).
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000)      // the name box's text; wParam size, lParam buffer
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001)  // the chosen file's full path; the length with its zero, < 0 when short
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
#define CDM_SETDEFEXT (CDM_FIRST + 0x0006)  // lParam: the new default extension

// Ids of the standard controls a hook may reach: the file-type combo box,
// the file list and the name box.
#define cmb1 0x0470
#define lst1 0x0460
#define edt1 0x0480

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT msg, LPARAM lParam, LPARAM data);

struct BROWSEINFOA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;  // null: the desktop
    LPSTR pszDisplayName;    // MAX_PATH bytes: the chosen item's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
static_assert(offsetof(BROWSEINFOA, ulFlags) == 4 * sizeof(void*) && offsetof(BROWSEINFOA, lpfn) == 5 * sizeof(void*) &&
              offsetof(BROWSEINFOA, iImage) == 7 * sizeof(void*));
typedef BROWSEINFOA* LPBROWSEINFOA;

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_RETURNFSANCESTORS 0x0008
#define BIF_EDITBOX 0x0010
#define BIF_NEWDIALOGSTYLE 0x0040
#define BIF_BROWSEFORCOMPUTER 0x1000

// Told to the callback: the dialog is up (lParam 0); the selection changed (lParam the absolute list).
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
// Sent by the callback to the dialog.
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)       // lParam nonzero enables OK
#define BFFM_SETSELECTIONA (WM_USER + 102)  // wParam TRUE: lParam a path; FALSE: an absolute list

extern "C" {
// TRUE with the chosen path(s) in lpstrFile. FALSE when cancelled
// (CommDlgExtendedError 0) or failed: CDERR_STRUCTSIZE for a wrong lStructSize,
// FNERR_BUFFERTOOSMALL (the size needed in the buffer's first two bytes),
// FNERR_INVALIDFILENAME for a name that cannot be a path.
LHW32_API BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn);
LHW32_API BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA ofn);
// The error of this thread's last common dialog; 0 after success or cancel.
LHW32_API DWORD WINAPI CommDlgExtendedError(void);
// The chosen folder's absolute list (the task allocator's), or null when cancelled.
LHW32_API LPITEMIDLIST WINAPI SHBrowseForFolderA(LPBROWSEINFOA bi);
}

// The names without the A, as the ANSI build of Windows' headers gives them.
#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA
#define SHBrowseForFolder SHBrowseForFolderA
#define BFFM_SETSELECTION BFFM_SETSELECTIONA
#define BFFM_SETSTATUSTEXT BFFM_SETSTATUSTEXTA
typedef OPENFILENAMEA OPENFILENAME;
typedef BROWSEINFOA BROWSEINFO;

namespace lh::win32::headless {

enum class CommonDialogKind { Open, Save, BrowseFolder };

// What a common dialog was asked.
struct CommonDialogCall {
    CommonDialogKind kind = CommonDialogKind::Open;
    HWND owner = nullptr;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;  // (shown name, patterns)
    DWORD filterIndex = 0;
    std::string initialFolder;  // the folder it opened in
    std::string fileName;       // the initial name
    DWORD flags = 0;            // OFN_* or BIF_*
    // With a hook or a template, answered Ok: the template's controls as they
    // showed just before OK, by id.
    struct Control {
        int id = 0;
        std::string className, text;
        bool visible = false;
        int checked = 0;    // buttons: BM_GETCHECK
        int scrollPos = 0;  // scroll bars
    };
    std::vector<Control> templateControls;
};

// An answer given without showing the dialog. Ok chooses `paths` (full Windows
// paths; one folder for the browser) as if typed and confirmed, with the usual
// checks and prompts; Cancel cancels; Show shows the dialog for injected input.
struct CommonDialogAnswer {
    enum class Action { Show, Ok, Cancel } action = Action::Show;
    std::vector<std::string> paths;
    DWORD filterIndex = 0;  // 0 keeps the dialog's
    // For a dialog with a hook or a template: what the user does in the
    // template before OK, in order. Check sets a button's state (and clicks
    // it), Scroll drags a scroll bar's thumb to the value.
    struct TemplateInput {
        enum class Kind { Check, Scroll } kind = Kind::Check;
        int id = 0;
        int value = 0;
    };
    std::vector<TemplateInput> templateInput{};
    // Host path of a PNG of the dialog as it shows just before OK; empty for none.
    std::string screenshot{};
};
using CommonDialogHook = std::function<CommonDialogAnswer(const CommonDialogCall&)>;

// Sets the process's common-dialog hook (an empty function removes it: dialogs show).
LHW32_API void setCommonDialogHook(CommonDialogHook hook);
LHW32_API std::vector<CommonDialogCall> commonDialogCalls();
LHW32_API void clearCommonDialogCalls();

}  // namespace lh::win32::headless
