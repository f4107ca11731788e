// The enhance module's numbers: its id, the strings, menus, dialogs and
// cursors of "EnhanceRes.dll" that its code uses.
#pragma once

namespace enhance {

inline constexpr long kEnhanceModuleId = 2;  // MODID_ENHANCE
// The screen slot of the print-matching notice (a hint bubble at the canvas's indicator).
inline constexpr int kPimNoticeSlot = 2;
inline constexpr int kEventRows = 130;       // 127 rows and three zero rows
inline constexpr int kMenuItemCount = 21;

// Strings.
inline constexpr int kStrTitle = 51;
inline constexpr int kStrHideMiniBrowser = 54;
inline constexpr int kStrShowMiniBrowser = 55;
inline constexpr int kStrEditMenu = 313;
inline constexpr int kStrViewMenu = 327;
inline constexpr int kStrOpenFilter = 361;     // "All Image Files" and each format, without GIF
inline constexpr int kStrOpenFilterGif = 362;  // the same with GIF
inline constexpr int kStrSaveFilter = 359;
inline constexpr int kStrSaveFilterGif = 360;
inline constexpr int kStrPimHint = 358;
inline constexpr int kStrNotEnoughMemory = 53;
// Menu item captions, items 0 to 20 (15 is the mini browser's).
inline constexpr int kItemCaptions[21] = {310, 311, 312, 314, 315, 316, 317, 318, 319, 320, 321,
                                          323, 324, 325, 326, 54,  329, 330, 331, 332, 333};

// Menus (entry ids are the command + 291), dialogs and cursors.
inline constexpr int kMenuRotate = 501;  // the toolbar's drop-downs
inline constexpr int kMenuOrder = 502;
inline constexpr int kMenuCanvas = 503;  // the photo's context menu
inline constexpr int kMenuSelectionTools = 5920;
inline constexpr int kDialogPimNotice = 57;
inline constexpr int kDialogPimWarning = 60;  // check box 62
inline constexpr int kDialogPimCheck = 62;
// 0x172A is 5930, one of the tool cursors.
inline constexpr int kCursors[] = {5902, 5908, 5921, 5922, 5923, 5924, 5925, 5926, 5927, 5928, 5929, 5930, 5931,
                                   5932, 5933, 5934, 5935, 0x171A, 901, 902, 903, 904, 905, 906, 907, 908};

}  // namespace enhance
