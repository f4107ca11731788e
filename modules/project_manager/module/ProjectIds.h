// The project manager's numbers: its module id, the strings of
// "ProjectRes.dll", its frame's messages, its skin's names and its files.
#pragma once

namespace project {

inline constexpr long kModuleId = 9;  // MODID_PROJECT

inline constexpr int kStrTitle = 51;
inline constexpr int kStrShow = 1504;
inline constexpr int kStrHide = 1505;
inline constexpr int kStrMiniBrowser = 1509;  // "%s Mini Browser"
inline constexpr int kStrDisplayName = 1523;
inline constexpr int kStrTypesFolder = 1542;  // the project-types folder beside the module
inline constexpr int kStrUnknownType = 1543;
inline constexpr int kStrCalendarType = 1549;
inline constexpr int kIconModule = 50;

// Frame messages.
enum : unsigned {
    kFrameSelection = 2524,
    kFrameRestoreHandOver = 2522,
    kFrameAllowLeave = 2523,
    kFrameCloseQuery = 2521,
    kFrameRefresh = 2054,
    kFramePanelFlag = 2036,
    kFrameLeftOffset = 2097,
    kFrameTogglePanel = 2096,
    kFrameUiState1 = 2105,
    kFrameUiState0 = 2107,
};

inline constexpr unsigned kHandOverCommand = 1011;  // "TransferFile"
inline constexpr unsigned IFM_HOSTREQUEST = 0x80000010u;
inline constexpr long kBrowserModuleId = 1;
inline constexpr long kPrintModuleId = 6;
inline constexpr long kShareModuleId = 11;
inline constexpr long kKeyClosing = 6;

inline constexpr const char* kSkinFolder = "UI_Project\\";
inline constexpr const char* kLayoutFile = "UI_Project\\udf_Project.ui";
inline constexpr const char* kImageFile = "UI_Project\\img_Project.ui";
inline constexpr const char* kResLibrary = "ProjectRes.dll";
inline constexpr const char* kMainScreen = "proj_screenmain";
inline constexpr const char* kComboScreen = "proj_combobox";
inline constexpr const char* kTypeCombo = "SelectPrj";

inline constexpr int kMinimumWidth = 640, kMinimumHeight = 471;

}  // namespace project
