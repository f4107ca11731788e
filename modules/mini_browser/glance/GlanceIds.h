// Numbers of the mini browser: object 20's messages, the panel's window
// messages and commands, the strings of "GlanceRes.dll" it draws.
#pragma once

namespace glance {

inline constexpr long kMiniAlbumObjectId = 20;
inline constexpr long kBrowserModuleId = 1;

// Object 20's messages.
enum MiniAlbumMsg : unsigned {
    kAttach = 0,
    kDetach = 1,
    kShow = 2,
    kHide = 3,
    kMove = 4,
    kSetFolder = 5,
    kGetFolder = 6,
    kIsVisible = 7,
    kSetMultiSelect = 8,
    kGetMultiSelect = 9,
    kSaveSelection = 10,
    kListFolderSelection = 11,
    kGetTreeWindow = 12,
    kSetIncludeSubfolders = 13,
    kGetIncludeSubfolders = 14,
    kSetTreeWindow = 15,
    kSetTreeParent = 16,
    kGetWindowRect = 17,
    kGetAutoHide = 18,
    kSetAutoHide = 19,
    kBringToFront = 20,
    kRefreshTree = 21,
    kNotifyTreeHost = 22,
    kReloadFolder = 23,
    kOpenPath = 24,
    kSetFilesChanged = 25,
    kGetFilesChanged = 26,
    kLastMessage = 26,
};

// Sub-code of the current module's notices (message 0x80000009).
inline constexpr unsigned kModuleNotice = 0x80000009u;
inline constexpr unsigned kNoticeDragBegun = 0;
inline constexpr unsigned kNoticeTakeSelection = 1;
inline constexpr unsigned kNoticePanelClosed = 2;

// Window messages of the panel and its panes.
inline constexpr unsigned kMsgRelayout = 2036;
inline constexpr unsigned kMsgOpenFolder = 2038;
inline constexpr unsigned kMsgAlbumLayout = 2040;
inline constexpr unsigned kMsgRebuildImages = 2054;
inline constexpr unsigned kMsgTakeSelection = 2074;
inline constexpr unsigned kMsgDragBegun = 2076;
inline constexpr unsigned kMsgUseSelection = 2077;
inline constexpr unsigned kMsgPaneShown = 2078;
inline constexpr unsigned kMsgCancelLoad = 2084;
inline constexpr unsigned kMsgDeviceNode = 2091;
inline constexpr unsigned kMsgStopWatching = 2095;
inline constexpr unsigned kMsgSetAutoHideBox = 2096;
inline constexpr unsigned kMsgSetIncludeSubfolders = 2097;
inline constexpr unsigned kMsgReopenFolder = 2098;
inline constexpr unsigned kMsgAutoHideChanged = 2099;  // to the work window
inline constexpr unsigned kMsgRedrawThumbArea = 2100;
inline constexpr unsigned kMsgSetAutoHide = 2101;
inline constexpr unsigned kMsgTreeScrolls = 2102;
inline constexpr unsigned kMsgSelectTreeFolder = 2104;
inline constexpr unsigned kMsgSelectPane = 2524;
inline constexpr unsigned kMsgFilesDeleted = 2525;  // to the work window

// Commands from the skin's event table.
inline constexpr int kCmdAlbumClose = 1000;
inline constexpr int kCmdAutoHide = 1001;
inline constexpr int kCmdTreeView = 1002;
inline constexpr int kCmdMiniAlbum = 1003;
inline constexpr int kCmdTreeClose = 1010;

// Strings of "GlanceRes.dll".
inline constexpr int kStrAutoHide = 116;
inline constexpr int kStrDrives = 94;
inline constexpr int kStrClose = 1506;
inline constexpr int kStrTreeTab = 1507;
inline constexpr int kStrAlbumTab = 1508;

inline constexpr const char* kPanelClass = "SOBJMiniAlbumWnd";
inline constexpr const char* kResLibraryName = "GlanceRes.dll";
inline constexpr const char* kSkinLayout = "ui_Glance\\udf_Glance.ui";
inline constexpr const char* kSkinImages = "ui_Glance\\img_Glance.ui";
inline constexpr const char* kSkinArchive = "UI_Glance\\BUTTON\\Default\\ui.ufz";

}  // namespace glance
