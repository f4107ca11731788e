// The share module's numbers: its id, and the strings and cursors of
// "ShareRes.dll" that its code uses.
#pragma once

namespace share {

inline constexpr long kShareModuleId = 11;
inline constexpr long kProjectManagerId = 9;
inline constexpr int kMenuItemCount = 6;
inline constexpr int kEventRows = 47;  // 46 rows and the zero row

// Strings.
inline constexpr int kStrCaption = 51;
inline constexpr int kStrHideMiniBrowser = 111;
inline constexpr int kStrShowMiniBrowser = 112;
inline constexpr int kStrDoWhat = 117;
inline constexpr int kStrBadFileName = 250;
inline constexpr int kStrShare = 255;
inline constexpr int kStrCancel = 256;
inline constexpr int kStrSaveChanges = 291;
inline constexpr int kStrMergeLayers = 292;
inline constexpr int kStrCannotOpen = 293;
inline constexpr int kStrEmailTitle = 294;
inline constexpr int kStrPictureSize = 295;
inline constexpr int kStrSmall = 296;
inline constexpr int kStrMiddle = 297;
inline constexpr int kStrOriginal = 298;
inline constexpr int kStrSummary = 299;
inline constexpr int kStrPhotoCount = 300;    // "%d"
inline constexpr int kStrMailProgram = 305;
inline constexpr int kStrSend = 306;
inline constexpr int kStrUpload = 307;
inline constexpr int kStrMinutes = 308;       // "%d"
inline constexpr int kStrSignUp = 309;
inline constexpr int kStrProgressTitle = 311;
inline constexpr int kStrCardName = 325;
inline constexpr int kStrCardNoCard = 326;
inline constexpr int kStrSaveToCard = 327;
inline constexpr int kStrCardDrive = 328;     // the drive item's text before "[E]"
inline constexpr int kStrCardCaption = 330;
inline constexpr int kStrCardTitle = 331;
inline constexpr int kStrCardDescription = 332;
inline constexpr int kStrShareIcon = 329;
inline constexpr int kStrEstimate = 334;      // "%.1f"
inline constexpr int kStrNoPhoto = 335;
inline constexpr int kStrSaveFilter = 337;
inline constexpr int kStrSaveFilterGif = 338;
inline constexpr int kStrStatus = 340;        // "%d", "%s"
inline constexpr int kStrMailFailed = 342;    // "%d"
inline constexpr int kStrHelperFailed = 343;
inline constexpr int kStrJobEnding = 344;
inline constexpr int kStrCardNoFolder = 345;
inline constexpr int kStrCardPartly = 346;  // "%d", "%d"
inline constexpr int kStrCardDone = 347;
// The upload panel.
inline constexpr int kStrMemberName = 302;
inline constexpr int kStrPassword = 303;
inline constexpr int kStrRememberPassword = 304;
inline constexpr int kStrUploadIntro = 310;
inline constexpr int kStrLoginRefused = 323;
inline constexpr int kStrNoService = 324;
inline constexpr int kStrNoAccount = 333;
inline constexpr int kStrUploadFailed = 336;
inline constexpr int kStrUploadDone = 339;
inline constexpr int kStrViewMenu = 505;
inline constexpr int kStrRemove = 506;
// Menu item captions, items 1 to 5 (item 0 is the mini browser's).
inline constexpr int kItemCaptions[6] = {kStrHideMiniBrowser, 500, 501, 502, 503, 504};

// Cursors.
inline constexpr int kCursorNoDrop = 106;
inline constexpr int kCursorDrop = 5908;
inline constexpr int kCursorPan = 5914;

// Every string and cursor id the module loads (the resource test's list).
inline constexpr int kStringIds[] = {51,  111, 112, 117, 250, 255, 256, 291, 292, 293, 294, 295, 296, 297,
                                     298, 299, 300, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 323, 324, 325, 326, 327, 328, 330, 331, 332, 329, 333, 334, 335, 336, 337, 338,
                                     339, 340, 342, 343, 344, 345, 346, 347, 500, 501, 502, 503, 504, 505, 506};
inline constexpr int kCursorIds[] = {kCursorNoDrop, kCursorDrop, kCursorPan};

}  // namespace share
