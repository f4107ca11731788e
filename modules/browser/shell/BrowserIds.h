// The browser module's numbers in one place: its module number, the browser
// window messages its parts send each other, the host commands it answers,
// its menu commands, the string ids of its resource library, the skin screen
// and control names, and the shared values it reads.
#pragma once

namespace browser {

inline constexpr long kBrowserModuleId = 1;
inline constexpr long kGlanceOwnerModule = 7;

// Browser window messages (2024..2523) and the skinned-UI notices (3024..3524).
inline constexpr unsigned kBrowserMessageFirst = 2024;
inline constexpr unsigned kBrowserMessageLast = 2523;
inline constexpr unsigned kSkinNoticeFirst = 3024;
inline constexpr unsigned kSkinNoticeLast = 3524;
inline constexpr unsigned kFrameMessageEnd = 1524;

inline constexpr unsigned kMsgRelayout = 2036;
inline constexpr unsigned kMsgNewCurrentFolder = 2038;
inline constexpr unsigned kMsgViewsChanged = 2040;
inline constexpr unsigned kMsgGetFolderTree = 2043;
inline constexpr unsigned kMsgRefresh = 2054;
inline constexpr unsigned kMsgBeforeShow = 2055;
inline constexpr unsigned kMsgStopScanAndSearch = 2084;
inline constexpr unsigned kMsgQuery = 2085;
inline constexpr unsigned kMsgIncludeSubfolders = 2086;
inline constexpr unsigned kMsgGetTreeWindow = 2087;
inline constexpr unsigned kMsgTreeRefresh = 2092;
inline constexpr unsigned kMsgToggleTreePanel = 2094;
inline constexpr unsigned kMsgDeviceScan = 2095;
inline constexpr unsigned kMsgChooseSource = 2097;
inline constexpr unsigned kMsgShowPhoto = 2102;
inline constexpr unsigned kMsgSetViewMode = 2103;
inline constexpr unsigned kMsgDisableModeRadio = 2104;
inline constexpr unsigned kMsgOpenFolder = 2106;
inline constexpr unsigned kMsgBackgroundRequest = 2107;
inline constexpr unsigned kMsgGetCurrentFolder = 2111;
inline constexpr unsigned kMsgFolderScanned = 2115;
inline constexpr unsigned kMsgGetPhotos = 2118;
inline constexpr unsigned kMsgSaveAsAlbum = 2119;
inline constexpr unsigned kMsgFileInformation = 2120;
inline constexpr unsigned kMsgGoToFolder = 2125;
inline constexpr unsigned kMsgStillImageDevice = 2127;
inline constexpr unsigned kMsgCloseRequest = 2521;

// Messages of the main screen's photo area, panels and tree.
inline constexpr unsigned kMsgPanelRelayout = 2037;
inline constexpr unsigned kMsgGetViewWindow = 2088;
inline constexpr unsigned kMsgTreeRelayout = 2090;
inline constexpr unsigned kMsgPanelVisible = 2093;
inline constexpr unsigned kMsgGetSortKey = 2105;
inline constexpr unsigned kMsgSearchShown = 2112;
inline constexpr unsigned kMsgScanStarted = 2113;
inline constexpr unsigned kMsgSearchButtons = 2116;
inline constexpr unsigned kMsgSortState = 2122;
inline constexpr unsigned kMsgSearchFace = 2123;
inline constexpr unsigned kMsgAcquireSettings = 2128;
// The find panel copies its album name into (buffer, size).
inline constexpr unsigned kMsgAlbumName = 2114;
inline constexpr unsigned kMsgIncludeSubfoldersOn = 2724;
// wParam of 2038: high word the area kind, low word the status mode.
inline constexpr unsigned kAreaPhotos = 1;
inline constexpr unsigned kAreaDevice = 2;
inline constexpr unsigned kStatusHidden = 65535;
inline constexpr unsigned kTimerAutoHide = 1002;
// The mini browser's object: 5 tells it the current folder, 12 asks for its tree window.
inline constexpr long kMiniBrowserObject = 20;
inline constexpr unsigned kMiniBrowserFolder = 5;
inline constexpr unsigned kMiniBrowserTreeWindow = 12;
inline constexpr long kHelpTopicBrowser = 985;

// Skinned-UI notices the screen set looks at.
inline constexpr unsigned kNoticeDialogCreated = 3224;
inline constexpr unsigned kNoticeDialogCommand = 3225;

// Host commands and host-wide messages.
inline constexpr unsigned kHostTransferFile = 1011;
inline constexpr unsigned kHostStillImageEvent = 1074;
inline constexpr unsigned IFM_TAKEOVER = 0x80000010u;
inline constexpr unsigned IFM_SHOWFOLDER = 0x80000008u;
inline constexpr unsigned kMenuExecute = 9;
inline constexpr unsigned kMenuCaption = 10;
inline constexpr unsigned kMenuSetState = 11;
inline constexpr unsigned kMenuState = 12;
inline constexpr unsigned kMenuTitle = 14;
inline constexpr unsigned kMenuSetText = 15;
inline constexpr unsigned kCmdBarSetState = 33;
inline constexpr unsigned kCmdBarAddListener = 26;
inline constexpr unsigned kCmdBarRemoveListener = 27;
inline constexpr unsigned kCmdBarPressed = 8;
inline constexpr unsigned kCmdBarCaption = 15;
inline constexpr unsigned kStrVarModuleCount = 5;
inline constexpr unsigned kStrVarModuleData = 6;
inline constexpr unsigned kHostActivationValue = 5;
inline constexpr unsigned kHostSkinGet = 2;
inline constexpr unsigned kHostSkinRelease = 3;

// Shared value keys (object 25).
inline constexpr long kKeyCommandRangeOwner = 5;

// Menu commands.
inline constexpr int kCmdGetPhotos = 6085;
inline constexpr int kCmdFromAlbum = 6086;
inline constexpr int kCmdSaveAsAlbum = 6087;
inline constexpr int kCmdFileInformation = 6088;
inline constexpr int kCmdToggleTree = 1503;
inline constexpr int kCmdViewPhoto = 6089;
inline constexpr int kCmdViewBig = 6090;
inline constexpr int kCmdViewSmall = 6091;
inline constexpr int kCmdViewDetails = 6092;
inline constexpr int kCmdViewFullScreen = 6093;
inline constexpr int kMenuFile = 5;
inline constexpr int kMenuView = 15;

// Strings of the resource library.
inline constexpr int kStrWindowClass = 51;
inline constexpr int kStrWarningCaption = 52;
inline constexpr int kStrFolderSource = 1518;
inline constexpr int kStrNotAPhoto = 1544;
inline constexpr int kStrProductName = 74;
inline constexpr int kStrAlbumPlugin = 88;
inline constexpr int kStrRemovablePlugin = 93;
inline constexpr int kStrHideTreeFormat = 1503;
inline constexpr int kStrShowTree = 1504;
inline constexpr int kStrTreeWord = 1505;
inline constexpr int kStrViewMenuTitle = 6094;

// Skin screens of the screen set's slots.
inline constexpr const char* kScreenMain = "bs_screenbrowser";
inline constexpr const char* kScreenWizStep1 = "bs_wizstep1";
inline constexpr const char* kScreenWizStep2 = "bs_wizstep2";
inline constexpr const char* kScreenWizStep3a = "bs_wizstep3a";
inline constexpr const char* kScreenWizStep3b = "bs_wizstep3b";
inline constexpr const char* kScreenSlideShow = "bs_slideshowdlg";
inline constexpr const char* kScreenWrite = "bs_write";
inline constexpr const char* kScreenWriteCd = "bs_writecddlg";
inline constexpr const char* kScreenWizard = "bs_wizard";
inline constexpr const char* kScreenProgress = "bs_progressbar";
inline constexpr const char* kScreenAudio = "audio_capture";
inline constexpr const char* kScreenSaveToAlbum = "bs_savetoalbumdlg";
// Panels of the main screen and of the dialogs.
inline constexpr const char* kScreenAcquireOption = "bs_acquireoption";
inline constexpr const char* kScreenImportStatus = "bs_importfilestatus";
inline constexpr const char* kScreenInternetStatus = "bs_internetfilestatus";
inline constexpr const char* kScreenTreeView = "bs_treeview";
inline constexpr const char* kScreenFind = "bs_find";
inline constexpr const char* kScreenFullScreen = "bs_fullscreenwiz";
inline constexpr const char* kScreenDoWhat = "bs_dowhat";
inline constexpr const char* kScreenToolbar = "bs_toolbar";
inline constexpr const char* kScreenFileList = "bs_filelist";
inline constexpr const char* kScreenSortOption = "bs_sortoption";
inline constexpr const char* kScreenSort = "bs_sort";
inline constexpr const char* kScreenThumbTitle = "bs_thumbtitle";
inline constexpr const char* kScreenCamera = "bs_camera";
inline constexpr int kScreenSlots = 11;
inline constexpr int kRowsInEventTable = 230;
inline constexpr int kUsedRowsInEventTable = 211;

// Smallest size of the browser's window.
inline constexpr int kMinFrameWidth = 640;
inline constexpr int kMinFrameHeight = 471;

// View modes.
inline constexpr int kViewPhoto = 1;
inline constexpr int kViewBig = 2;
inline constexpr int kViewSmall = 3;
inline constexpr int kViewDetails = 4;
inline constexpr int kViewFullScreen = 5;

}  // namespace browser
