/*
 * Puts the input bytes into a picture file and drives the plug-in's own readers over it. The JPEG
 * and TIFF entries run the import and then the information procedure on one file; the Exif entry
 * builds a JPEG head around the bytes and calls the segment reader directly. Each entry lowers the
 * pixel limits before it reads.
 */
#include "fuzz_readers.h"

#include "ExifModel.h"
#include "JpegPath.h"
#include "QimExif.h"
#include "TiffPath.h"
#include "../plugins/PluginInput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace qimexif::fuzz {

using lh::fuzz::InputFile;
using lh::fuzz::runPluginEntry;

namespace {

// Large images are refused early so each input stays fast.
void lowerLimits() {
    jpegLimits().maxImagePixels = 1u << 22;
    tiffLimits().maxImagePixels = 1u << 22;
}

}  // namespace

int JpegReader(const uint8_t* data, size_t size) {
    lowerLimits();
    InputFile in(data, size, ".jpg");
    runPluginEntry(in, qimImportProc);
    runPluginEntry(in, qimInfoProc);
    return 0;
}

int ExifApp1Reader(const uint8_t* data, size_t size) {
    lowerLimits();
    // SOI, APP1 "Exif", then the input as the TIFF structure.
    std::string file = "\xFF\xD8\xFF\xE1";
    // The segment length counts its own two bytes and the six of the Exif mark, so 10 input bytes
    // give 18, stored high byte first as 00 12. It is capped at what 16 bits hold.
    const size_t length = std::min<size_t>(size + 8, 0xFFFF);
    file += char(length >> 8);
    file += char(length & 0xFF);
    // The explicit count keeps the two zero bytes, which a C-string append would drop.
    file.append("Exif\0\0", 6);
    file.append(reinterpret_cast<const char*>(data), size);
    InputFile in(reinterpret_cast<const uint8_t*>(file.data()), file.size(), ".jpg");
    QimPicture* picture = qimCreatePicture();
    HANDLE f = nullptr;
    // A structured exception ends only the read; the file and the picture are still released
    // below.
    try {
        f = qimFileOpen(in.windows.c_str(), 5);
        CExifApp1Ref ref;
        if (ref.FindAndRead(f)) {
            ref.ApplyToPicture(picture);
            qimDeleteBlock(ref.GetThumbnail());
        }
    } catch (const lh::win32::StructuredException&) {
    }
    if (f)
        qimFileClose(f);
    qimDeletePicture(picture);
    return 0;
}

int TiffReader(const uint8_t* data, size_t size) {
    lowerLimits();
    InputFile in(data, size, ".tif");
    runPluginEntry(in, qimImportProc);
    runPluginEntry(in, qimInfoProc);
    return 0;
}

}  // namespace qimexif::fuzz
