// The project manager's numbers: its module id, the strings of
// "ProjectRes.dll", its frame's messages, its skin's names and its files.
#pragma once

namespace project {

// Stored as the command owner whenever this module's skin is loaded or selected.
inline constexpr long kModuleId = 9;  // MODID_PROJECT

// Supplies both the title and the class name of the frame window.
inline constexpr int kStrTitle = 51;
inline constexpr int kStrShow = 1504;
inline constexpr int kStrHide = 1505;
inline constexpr int kStrMiniBrowser = 1509;  // "%s Mini Browser"
inline constexpr int kStrDisplayName = 1523;
inline constexpr int kStrSelectProject = 1524;  // the control panel's label
inline constexpr int kStrTypesFolder = 1542;  // the project-types folder beside the module
inline constexpr int kStrUnknownType = 1543;
inline constexpr int kStrCalendarType = 1549;
inline constexpr int kStrViewMenu = 1570;
inline constexpr int kStrCollage = 1581;
inline constexpr int kIconModule = 50;

// Frame messages.
enum : unsigned {
    // ProjectFrameProc forwards 2024 to 2523 to the main screen, so a new message for it needs a
    // free number in that range.
    kFrameRelayout = 2036,
    kFrameRefresh = 2054,
    kFrameRebuildBackground = 2055,
    kFrameTogglePanel = 2096,  // w: 1 show, 2 hide, 3 toggle
    kFrameLeftOffset = 2097,
    kFrameAutoHide = 2099,
    kFrameNothing = 2104,
    kFrameUiState1 = 2105,
    kFrameUiState0 = 2107,
    kFrameCloseQuery = 2521,
    kFrameActivate = 2522,
    kFrameDeactivate = 2523,
    // One past the forwarded range: the frame answers 1 itself and the main screen never sees it.
    kFrameSelection = 2524,
};

// Main-screen events of the control panel.
enum : int {
    kEventTreeItem = 3,
    kEventCheckBox = 4,
    kEventRadio = 5,
    kEventDropList = 401,
    kEventWizard = 402,
};

inline constexpr unsigned kHandOverCommand = 1011;  // "TransferFile"
inline constexpr unsigned kSkinNoticeCommand = 3225;
// Has the same number as kFrameAutoHide, so the frame cannot tell the two names apart when it
// receives 2099.
inline constexpr unsigned kHostMessage2099 = 2099;
inline constexpr unsigned IFM_HOSTREQUEST = 0x80000010u;
inline constexpr long kBrowserModuleId = 1;
inline constexpr long kEnhanceModuleId = 2;
inline constexpr long kPrintModuleId = 6;
inline constexpr long kCreateModuleId = 10;
inline constexpr long kShareModuleId = 11;
inline constexpr long kKeySelectedFiles = 0;
inline constexpr long kKeyFolderPanel = 2;
inline constexpr long kKeyClosing = 6;
inline constexpr int kHelpTopic = 982;
inline constexpr unsigned kAutoHideTimer = 1002;

// kLayoutFile and kImageFile spell this folder out again, so renaming it means changing all three.
inline constexpr const char* kSkinFolder = "UI_Project\\";
// Relative to the module's folder, and appended to it without a separator.
inline constexpr const char* kLayoutFile = "UI_Project\\udf_Project.ui";
inline constexpr const char* kImageFile = "UI_Project\\img_Project.ui";
inline constexpr const char* kResLibrary = "ProjectRes.dll";
inline constexpr const char* kControlPanelFile = "Project_controlpanel.xml";
inline constexpr const char* kProjectListFile = "projectlist.xml";
// The screen names here are keys in the frame's event table, and some are also used to find a
// screen's window, so they must agree with the skin's own names.
inline constexpr const char* kMainScreen = "proj_screenmain";
inline constexpr const char* kPanelScreen = "proj_dowhat";
inline constexpr const char* kComboScreen = "proj_combobox";
inline constexpr const char* kWizardScreen = "proj_wizard";
inline constexpr const char* kWizardMiniScreen = "proj_wizard_mini";
// A control inside kComboScreen, not a screen: its selection is read through that screen's window.
inline constexpr const char* kTypeCombo = "SelectPrj";

inline constexpr int kMinimumWidth = 640, kMinimumHeight = 471;

}  // namespace project
