// The calendar module's numbers: its module id, the strings of
// "CalendarRes.dll" it shows, its frame's messages and its skin's names.
#pragma once

namespace calendar {

inline constexpr long kModuleId = 12;  // MODID_CALENDAR

// Strings of CalendarRes.
inline constexpr int kStrTitle = 51;  // class name, title, message captions
inline constexpr int kStrShow = 1504;
inline constexpr int kStrHide = 1505;
inline constexpr int kStrMiniBrowser = 1509;  // "%s Mini Browser"
inline constexpr int kStrDisplayName = 1523;
inline constexpr int kStrMonthNames = 1528;
inline constexpr int kStrProjectPrefix = 1541;
inline constexpr int kStrNewSuffix = 1542;
inline constexpr int kStrUntitled = 1543;
inline constexpr int kStrNoDateLayer = 1544;
inline constexpr int kStrOnlyTextOrClip = 1547;
inline constexpr int kStrModifiedSuffix = 1548;
inline constexpr int kStrBlankBackground = 1549;
inline constexpr int kStrReplacePrefix = 1552;
inline constexpr int kStrReplaceSuffix = 1553;
inline constexpr int kStrEmptySlotHint = 1567;
inline constexpr int kStrCannotOpen = 1569;  // "The file %s can not be opened."
inline constexpr int kStrMissingFile = 1572;
inline constexpr int kStrLayerLimit = 1585;
inline constexpr int kStrSaveFailed = 1686;

// Frame window messages the module and the project manager send.
enum : unsigned {
    kFrameRefresh = 2054,
    kFramePanelFlag = 2036,
    kFrameShowBrowser = 2096,
    kFrameHideBrowser = 2099,
    kFrameShowMonth = 2104,
    kFrameUiState1 = 2105,
    kFrameBlankBack = 2106,
    kFrameUiState0 = 2107,
};

inline constexpr unsigned kScreenManagerEnd = 1524;
inline constexpr unsigned kScreenMessageFirst = 2024, kScreenMessageLast = 2523;
inline constexpr unsigned kNoticeFirst = 3024, kNoticeLast = 3524;

inline constexpr int kEventRows = 156;
inline constexpr int kUsedEventRows = 151;

inline constexpr const char* kSkinFolder = "UI_Project\\";
inline constexpr const char* kLayoutFile = "UI_Project\\udf_Calendar.ui";
inline constexpr const char* kImageFile = "UI_Project\\img_Calendar.ui";
inline constexpr const char* kResLibrary = "CalendarRes.dll";
inline constexpr const char* kSetFile = "Calendar.set";
inline constexpr const char* kWorkspaceScreen = "proj_screenproject";
inline constexpr const char* kToolbarScreen = "proj_toolbar";
inline constexpr const char* kFilmStripScreen = "proj_filmstrip";
inline constexpr const char* kOptionsScreen = "proj_options";
inline constexpr const char* kTextScreen = "proj_text";
inline constexpr const char* kFullViewScreen = "proj_fullview";

inline constexpr int kMinimumWidth = 640, kMinimumHeight = 471;

}  // namespace calendar
