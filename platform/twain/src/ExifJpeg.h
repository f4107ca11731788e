// A scanned picture written as a JPEG file with an Exif block (make, model,
// resolution, picture size).
#pragma once

#include "Scanner.h"

#include <string>

namespace lhtwain {

// Writes to a host path through a temporary file renamed into place; false on any failure.
bool writeExifJpeg(const ScannedImage& image, const std::string& hostPath, const std::string& make,
                   const std::string& model);

}  // namespace lhtwain
