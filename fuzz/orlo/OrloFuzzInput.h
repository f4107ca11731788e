// The input of the fuzz targets that read files through the utility library
// (its own file entries, and the format plug-in over it): the first byte
// chooses the file's extension, the rest is the file. Their seed corpus is
// fuzz/plugins/corpus/orlofile.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lh::fuzz {

inline const char* orloExtension(uint8_t selector) {
    static const char* const kExtensions[] = {".png", ".gif", ".tif", ".bmp", ".pcx", ".tga", ".psd", ".vlf", ".jpg"};
    return kExtensions[selector % (sizeof kExtensions / sizeof *kExtensions)];
}

}  // namespace lh::fuzz
