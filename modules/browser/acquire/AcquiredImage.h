// Images delivered by a scanner or camera (packed DIBs): brought to a depth
// the writers take, named without replacing any file, and written in the
// chosen format.
#pragma once

#include "AcquireSettings.h"

#include <string>

namespace browser {

// 1-bit images become 8-bit grey, 8-bit images with a 256-entry grey table,
// 24-bit and 48-bit images stay, everything else becomes 24-bit. Answers the
// image to keep: `dib` itself, or a converted copy (then `dib` was freed);
// null when the image cannot be read (`dib` is freed).
HGLOBAL NormaliseAcquiredDib(HGLOBAL dib);

// Writes an acquired image (taking ownership of `dib`) into the naming
// record's folder (or "My Pictures" when it is empty or cannot be made) as
// "<prefix or Sample>_<n>.<format>", n the smallest free number; the file is
// created exclusively first, so an existing file is never replaced. Answers
// 1 with the written path in `written`, 0 when nothing could be written.
int WriteAcquiredImage(HGLOBAL dib, const AcquireNaming& naming, std::string* written);

// Takes a picture file a scanner wrote (a JPEG in the temp folder) into the
// naming record's folder under the next free name, as WriteAcquiredImage
// names it: a JPEG target gets the file unchanged, another format the decoded
// picture. The source file is removed once it is saved, kept otherwise.
// Answers 1 with the written path in `written`.
int WriteAcquiredFile(const char* source, const AcquireNaming& naming, std::string* written);

// What a scanner's message 1024 carries: a DIB (WriteAcquiredImage) or a
// 260-byte movable block holding a file's path (WriteAcquiredFile; the block
// is freed); neither writes nothing.
int WriteAcquiredResult(HGLOBAL dib, HGLOBAL pathBlock, const AcquireNaming& naming, std::string* written);

}  // namespace browser
