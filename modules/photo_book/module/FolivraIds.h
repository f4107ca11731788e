// The photo-book module's numbers: its module id, the strings of "BookRes.dll"
// it shows, its frame window's messages and its skin's names.
#pragma once

namespace folivra {

inline constexpr long kModuleId = 13;  // MODID_FOLIVRA

// Strings of BookRes.
inline constexpr int kStrTitle = 51;          // class name, title, message captions
inline constexpr int kStrHide = 1505;
inline constexpr int kStrMiniBrowser = 1509;  // "%s Mini Browser"
inline constexpr int kStrDisplayName = 1523;
inline constexpr int kStrProjectPrefix = 1541;  // "The project: "
inline constexpr int kStrModifiedSuffix = 1548;  // " has been modified. Save it?"
inline constexpr int kStrUntitled = 1543;
inline constexpr int kStrBlankBackground = 1549;  // names the custom panel's check box
inline constexpr int kStrDamagedProject = 1622;
inline constexpr int kIconModule = 50;

// Frame window messages the module and the project manager send.
enum : unsigned {
    kFrameRefresh = 2054,
    kFramePanelFlag = 2036,
    kFrameTogglePanel = 2096,  // w 3 toggle, 2 hide the mini browser panel
    kFrameFreeRight = 2097,    // w: int* the width the workspace keeps free on the right
    kFrameUiState1 = 2105,
    kFrameUiState0 = 2107,
    kFrameStoreSelection = 2524,
};

// Ranges of the frame's messages.
inline constexpr unsigned kScreenManagerEnd = 1524;  // below: the screen manager's frame handler
inline constexpr unsigned kScreenMessageFirst = 2024, kScreenMessageLast = 2523;
inline constexpr unsigned kNoticeFirst = 3024, kNoticeLast = 3524;

inline constexpr int kEventRows = 200;
inline constexpr int kUsedEventRows = 193;

inline constexpr const char* kSkinFolder = "UI_Project\\";
inline constexpr const char* kLayoutFile = "UI_Project\\udf_Folivra.ui";
inline constexpr const char* kImageFile = "UI_Project\\img_Folivra.ui";
inline constexpr const char* kResLibrary = "BookRes.dll";
inline constexpr const char* kWorkspaceScreen = "folivra_screenproject";
inline constexpr const char* kToolbarScreen = "folivra_toolbar";

// The least work area while the module is current.
inline constexpr int kMinimumWidth = 640, kMinimumHeight = 471;

}  // namespace folivra
