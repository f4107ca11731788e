// Message numbers, string ids and toolbar items the editing canvas uses
// with its parent screen and the module's resource library.
#pragma once

namespace canvas_ids {

// Notifications sent to the parent screen's window.
inline constexpr unsigned kMsgCanvasMoved = 2050;
inline constexpr unsigned kMsgPhotoOpened = 2101;
inline constexpr unsigned kMsgPhotoClosed = 2102;
inline constexpr unsigned kMsgImageChanged = 2103;
inline constexpr unsigned kMsgDocumentSwitched = 2104;
inline constexpr unsigned kMsgDocumentChanged = 2112;
// Through the module frame's screen router.
inline constexpr unsigned kMsgColourPicked = 2107;
inline constexpr unsigned kMsgPendingUndone = 2130;
// Text layers: from the text panel to the canvas.
inline constexpr unsigned kMsgTextCreate = 2145;
inline constexpr unsigned kMsgTextString = 2146;
inline constexpr unsigned kMsgTextFont = 2147;
inline constexpr unsigned kMsgTextColor = 2148;
inline constexpr unsigned kMsgTextAlign = 2149;
inline constexpr unsigned kMsgTextLeave = 2150;
inline constexpr unsigned kMsgTextAnchor = 2151;

// Canvas commands (toolbar, keys, context menu).
enum Command : int {
    kCmdCopy = 300,
    kCmdPaste = 301,
    kCmdUndo = 302,
    kCmdRedo = 303,
    kCmdMirror = 305,
    kCmdSaveAs = 306,
    kCmdDelete = 307,
    kCmdClose = 309,
    kCmdRotateLeft = 310,
    kCmdRotateRight = 311,
    kCmdBringForward = 312,
    kCmdSendBack = 313,
    kCmdZoomOut = 314,
    kCmdFit = 315,
    kCmdZoomIn = 316,
};

// Toolbar items the canvas enables and disables.
inline constexpr int kToolbarItemCount = 15;
inline constexpr int kItemPaste = 2;
inline constexpr int kItemUndo = 3;
inline constexpr int kItemRedo = 4;
inline constexpr int kItemZoomOut = 12;
inline constexpr int kItemFit = 13;
inline constexpr int kItemZoomIn = 14;

// Resource strings, menu, dialog and cursors of the module's resource library.
inline constexpr int kStrCaption = 51;
inline constexpr int kStrBadFileName = 250;
inline constexpr int kStrDeleteLastLayer = 290;
inline constexpr int kStrSaveChanges = 291;
inline constexpr int kStrCannotOpen = 293;
inline constexpr int kStrFrameLayer = 295;
inline constexpr int kStrSaveFilter = 305;
inline constexpr int kStrSaveFilterGif = 306;
inline constexpr int kStrMergeLayers = 596;
inline constexpr int kStrNoPhoto = 598;
inline constexpr int kStrStatusFormat = 605;
inline constexpr int kStrBackgroundLayer = 606;
inline constexpr int kStrCannotSave = 1448;
inline constexpr int kMenuCanvas = 5920;
inline constexpr int kDlgPimNotice = 62;
inline constexpr int kDlgPimCheckBox = 64;
inline constexpr int kCursorPan = 0x171A;
inline constexpr int kCursorRotate = 0x172A;

// Context-menu items and the commands they run.
inline constexpr int kMenuCopy = 40028;
inline constexpr int kMenuPaste = 40029;
inline constexpr int kMenuRotateLeft = 40030;
inline constexpr int kMenuRotateRight = 40031;
inline constexpr int kMenuSendBack = 40032;
inline constexpr int kMenuBringForward = 40033;

// Shared objects.
inline constexpr long kObjStatusBar = 3;
inline constexpr long kObjMiniAlbum = 20;
inline constexpr long kObjPtrShare = 25;
inline constexpr unsigned long kMsgPtrShare = 0x8000000E;
inline constexpr long kKeyHandOver = 0;
inline constexpr long kKeyClipboardMask = 9;

}  // namespace canvas_ids
