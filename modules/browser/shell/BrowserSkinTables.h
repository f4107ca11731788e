// The browser's skin image tables: the static data handed to the support
// library's image caches, the step that fills the caches from the skin
// archive "UI\BUTTON\Default\ui.ufz", and the browser's own measuring of a
// composed button.
//
// Main cache: slots 0..73 archive pictures with masks, 74..95 composed
// buttons; its layout has parts 0..54. Dialog cache: slots 0..12 pictures
// without masks, 13..21 composed dialog buttons; its layout has parts 0..17.
#pragma once

#include "win32.h"

struct SkinModuleTables;

namespace browser {

inline constexpr int kMainImageSlots = 74;
inline constexpr int kMainButtonSlots = 22;
inline constexpr int kMainLayoutParts = 55;
inline constexpr int kCaptionSchemes = 4;
inline constexpr int kDialogImageSlots = 13;
inline constexpr int kDialogButtonSlots = 9;
inline constexpr int kDialogLayoutParts = 18;

const SkinModuleTables& BrowserSkinModuleTables();

// Hands the tables over, opens the archive, fills both caches and closes it.
int LoadBrowserSkinTables();

// The size of composed button `slot` (74..95), measured again on every call
// from the minimum size, its background part and its caption; the slot keeps
// it for building its images. {0, 0} for any other slot.
SIZE MeasureSkinButton(int slot, int minWidth, int minHeight);

// The host's skin style changed: the main image cache is emptied, so its
// images are built again from the current skin.
void OnBrowserSkinStyleChanged();

}  // namespace browser
