// The share module's skin tables (66 images, composed buttons 66 to 72, 56
// button parts; the progress screen's store of 6 images and 6 composites).
#pragma once

#include "support/SkinTables.h"

namespace share {

inline constexpr int kShareImageCount = 66;
inline constexpr int kShareButtonCount = 7;
inline constexpr int kShareButtonPartCount = 56;
// Image numbers the screens use.
inline constexpr int kImagePrevThumb = 40;
inline constexpr int kImageNextThumb = 41;
inline constexpr int kImageDelThumb = 38;
inline constexpr int kImageEmailBack = 60;
inline constexpr int kImageHideLeft = 64;
inline constexpr int kImageHideRight = 65;
inline constexpr int kImageSendButton = 67;

const SkinModuleTables& ShareModuleSkinTables();

}  // namespace share
