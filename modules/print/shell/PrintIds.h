// The print module's numbers: module ids, the print window's messages, the
// shared values and the resource strings its shell uses.
#pragma once

#include "win32.h"

namespace print {

inline constexpr long kPrintModuleId = 6;
inline constexpr long kBrowserModuleId = 1;
inline constexpr long kProjectManagerId = 9;

// Become current and open the print project named in "TransferFile".
inline constexpr unsigned int kMsgTakeOver = 0x80000010u;

// Shared values (object 25).
inline constexpr long kKeyProjectPages = 4;
inline constexpr long kKeyCommandOwner = 5;

// Messages the shell sends to the print window.
enum : UINT {
    kPwSkinBackground = 2037,
    kPwShowMiniBrowser = 2043,
    kPwDragFeedback = 2044,
    kPwHideMiniBrowser = 2047,
    kPwToggleRulers = 2048,
    kPwDropFiles = 2063,
    kPwLeftOffset = 2064,
    kPwItemState = 2068,
    kPwItemCommand = 2069,
    kPwOpenProject = 2114,
    kPwAddPhoto = 2116,
    kPwAllowLeave = 2519,
    kPwCloseLayout = 2521,
    kPwActivation = 2522,  // wParam 0: read the shared state, 1: load the photos
    kPwDeactivation = 2523,
};

// Menu items.
inline constexpr int kMenuItemCount = 21;
inline constexpr int kItemLastFrameCommand = 13;
inline constexpr int kItemMiniBrowser = 14;
inline constexpr int kItemFirstGreyed = 15;
inline constexpr int kItemLastGreyed = 19;
inline constexpr int kItemRulers = 20;

// Strings of "PrintRes.dll".
enum : int {
    kStrTitle = 51,
    kStrGenericBrand = 107,
    kStrMiniShown = 111,
    kStrMiniHidden = 112,
    kStrEditMenu = 285,
    kStrViewMenu = 305,
};

inline constexpr char kMainScreen[] = "pt_screenprint";

}  // namespace print
