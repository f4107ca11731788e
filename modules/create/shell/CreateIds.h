// The create module's numbers: its id, the strings, menus, dialogs and
// cursors of "CreateRes.dll" that its code uses.
#pragma once

namespace create {

inline constexpr long kCreateModuleId = 10;  // MODID_CREATE
// The screen slot of the print-matching notice (a hint bubble at the canvas's indicator).
inline constexpr int kPimNoticeSlot = 4;
inline constexpr int kEventRows = 189;       // the skin event table, its zero rows included
inline constexpr int kMenuItemCount = 20;

// Strings.
inline constexpr int kStrTitle = 51;             // window class, title and message caption
inline constexpr int kStrHideMiniBrowser = 55;   // the mini-browser item while shown
inline constexpr int kStrShowMiniBrowser = 56;
inline constexpr int kStrEditMenu = 564;
inline constexpr int kStrViewMenu = 576;
inline constexpr int kStrOpenFilter = 307;       // the open dialog's filter list without GIF
inline constexpr int kStrOpenFilterGif = 308;
inline constexpr int kStrSaveFilter = 305;
inline constexpr int kStrSaveFilterGif = 306;
// Menu item captions: items 0 to 13, then 15 to 19.
inline constexpr int kItemCaptions[14] = {561, 562, 563, 565, 566, 567, 568, 569, 570, 571, 572, 573, 574, 575};
inline constexpr int kViewItemCaptions[5] = {577, 578, 579, 580, 581};

// Menus (entry ids are the command + 291), dialogs and cursors.
inline constexpr int kMenuRotate = 501;  // the toolbar's drop-downs
inline constexpr int kMenuOrder = 502;
inline constexpr int kMenuText = 503;
inline constexpr int kMenuClipArt = 5920;
inline constexpr int kDialogPimNotice = 62;  // check box 64
inline constexpr int kDialogPimCheck = 64;
// 0x172A is 5930, one of the tool cursors.
inline constexpr int kCursors[] = {5902, 5908, 5921, 5922, 5923, 5924, 5925, 5926, 5927, 5928, 5929, 5930, 5931,
                                   5932, 5933, 5934, 5935, 0x171A, 901, 902, 903, 904, 905, 906, 907, 908};

}  // namespace create
