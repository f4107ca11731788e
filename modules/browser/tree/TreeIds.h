// Numbers of the folder tree: the window messages it handles and sends, the
// strings of the resource library that name its nodes and sources, and the
// skin names of the tree panel.
#pragma once

#include "shell/BrowserIds.h"

namespace browser {

// Messages of the tree window and of its control.
inline constexpr unsigned kMsgShellChange = 2022;
inline constexpr unsigned kMsgEraseQuery = 2023;
inline constexpr unsigned kMsgTreeScrollRanges = 2090;
inline constexpr unsigned kMsgDeviceSourceNode = 2091;
inline constexpr unsigned kMsgListRemovableFolders = 2124;
inline constexpr unsigned kMsgPrepareAlbumsNode = 2126;
inline constexpr unsigned kMsgSaveAcquiredImage = 1034;
inline constexpr unsigned kMsgReselectCurrent = 1035;
inline constexpr unsigned kMsgTreeSourceChanged = 2724;
inline constexpr unsigned kMsgRefreshSourceFirst = 2725;
inline constexpr unsigned kMsgRefreshSourceLast = 2727;
// Posted by the watcher's thread to the tree window with a heap copy of the
// changed folder's path; the window thread reports it and frees the copy.
inline constexpr unsigned kMsgWatchedChange = WM_APP + 0x229;
// 2085's question for the watch: are subfolders included?
inline constexpr WPARAM kQueryIncludeSubfolders = 3;

// Copy-hook notice codes (WM_COPYDATA dwData).
inline constexpr ULONG_PTR kCopyNoticeCopy = 1;
inline constexpr ULONG_PTR kCopyNoticeRename = 4;
inline constexpr ULONG_PTR kCopyNoticeAppeared = 5;

// Strings of the resource library.
inline constexpr int kStrDesktop = 86;
inline constexpr int kStrSourcesRoot = 87;
inline constexpr int kStrDevicePlugin = 89;
inline constexpr int kStrMyPictures = 91;
inline constexpr int kStrInternetPlugin = 100;
inline constexpr int kStrFavorites = 120;
inline constexpr int kStrSourceIcon = 400;
inline constexpr int kStrSourceIconOpen = 401;
inline constexpr int kStrChooseSource = 1515;
inline constexpr int kStrScannerSource = 1520;
inline constexpr int kStrVideoSource = 1522;
inline constexpr int kStrAlbumsSource = 7013;
inline constexpr int kStrCardSource = 7014;
inline constexpr int kStrDevicesSource = 7015;

// Root index of the desktop branch.
inline constexpr int kDesktopRoot = 100;

// Area kinds and status modes of 2038.
inline constexpr int kTreeAreaFolder = 1;
inline constexpr int kTreeAreaDevice = 2;
inline constexpr int kTreeStatusFolder = 1;
inline constexpr int kTreeStatusRemovable = 2;
inline constexpr int kTreeStatusInternet = 4;
inline constexpr int kTreeStatusDevice = 65535;

// The tree panel's skin.
inline constexpr const char* kTreeArea = "treewnd";
inline constexpr const char* kTreeScrollV = "treescrollv";
inline constexpr const char* kTreeScrollH = "treescrollh";
inline constexpr const char* kTreeSourceCombo = "cmb_treegetfrom";
inline constexpr int kTreeControlId = 111;
inline constexpr int kTreeBorderPart = 48;
inline constexpr const char* kDesktopIcon = "Desktop.ico";

}  // namespace browser
