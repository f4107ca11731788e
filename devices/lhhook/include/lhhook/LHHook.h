// "LHHook.dll": the shell copy hook for folders. Registered once at
// installation (DllRegisterServer), it is created by the shell for every
// folder operation and tells one window of the suite about each copy, move,
// delete or rename with WM_COPYDATA:
//
//   dwData 1 copy, 2 delete, 3 move, 4 rename; lpData the source path, "***"
//   and the target path (a delete: the source path alone), cut to 999
//   characters; cbData its length + 1.
//
// The window is set through IHookNotifyWindow, the hook object's second
// interface. The hook never refuses an operation.
#pragma once

#include "win32.h"

// {E8244BEF-0200-4A1A-BE4E-35A4A9F51C3F}
inline constexpr CLSID CLSID_LHHook = {0xE8244BEF, 0x0200, 0x4A1A, {0xBE, 0x4E, 0x35, 0xA4, 0xA9, 0xF5, 0x1C, 0x3F}};
// {0C623781-753A-49C8-9FEC-4FB0DE64632B}
inline constexpr IID IID_IHookNotifyWindow = {0x0C623781, 0x753A, 0x49C8, {0x9F, 0xEC, 0x4F, 0xB0, 0xDE, 0x64, 0x63, 0x2B}};

// Its one operation after IUnknown's: the window that receives the notices
// from now on, for the whole process (null: none).
struct IHookNotifyWindow : IUnknown {
    virtual HRESULT SetNotifyWindow(HWND window) = 0;

protected:
    ~IHookNotifyWindow() = default;
};

// Notice kinds (COPYDATASTRUCT::dwData).
inline constexpr ULONG_PTR kHookNoticeCopy = 1;
inline constexpr ULONG_PTR kHookNoticeDelete = 2;
inline constexpr ULONG_PTR kHookNoticeMove = 3;
inline constexpr ULONG_PTR kHookNoticeRename = 4;
// The notice text's buffer, with its end mark.
inline constexpr int kHookNoticeBuffer = 1000;
