// Windows metafiles (".emf", placeable and plain ".wmf") opened as pictures:
// played through the platform layer's metafile player at their natural size,
// on white, with an alpha plane of where they drew.
#pragma once

#include "Image.h"

#include <optional>

namespace orlo {

// Largest side a metafile is played at; larger natural sizes shrink to fit.
inline constexpr int kMaxMetafileSide = 4096;

// True when the bytes start like an enhanced, a placeable or a plain Windows metafile.
bool looksLikeMetafile(const Bytes& data);
// The picture and its coverage; nullopt for a metafile the player refuses or
// one without a size.
std::optional<Decoded> readMetafile(const Bytes& data);

}  // namespace orlo
