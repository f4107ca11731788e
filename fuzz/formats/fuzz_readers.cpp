#include "fuzz_readers.h"

#include "ExifModel.h"
#include "JpegPath.h"
#include "QimExif.h"
#include "TiffPath.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace qimexif::fuzz {

namespace {

// Inputs are read through the engine's files: each goes to a private file.
struct InputFile {
    std::string host, windows;
    explicit InputFile(const uint8_t* data, size_t size, const char* extension) {
        const char* dir = std::getenv("LH_TEMP_DIR");
        host = std::string(dir && *dir ? dir : "/tmp") + "/qimexif-fuzz-" + std::to_string(getpid()) + extension;
        windows = "Z:" + host;
        for (char& c : windows)
            if (c == '/')
                c = '\\';
        if (FILE* f = std::fopen(host.c_str(), "wb")) {
            if (size)
                std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
    }
    ~InputFile() { std::remove(host.c_str()); }
};

// Large images are refused early so each input stays fast.
void lowerLimits() {
    jpegLimits().maxImagePixels = 1u << 22;
    tiffLimits().maxImagePixels = 1u << 22;
}

void runEntry(const InputFile& in, int32_t (*entry)(QimView*, HANDLE)) {
    QimPicture* picture = qimCreatePicture();
    QimView* view = qimCreateView(nullptr, nullptr);
    qimSetViewPicture(view, picture);
    qimSetPictureProperty(picture, QPP_PATH, in.windows.c_str(), int32_t(in.windows.size() + 1));
    HANDLE f = nullptr;
    try {
        f = qimFileOpen(in.windows.c_str(), 5);
        entry(view, f);
    } catch (const lh::win32::StructuredException&) {
    }
    if (f)
        qimFileClose(f);
    QimBlockInfo* thumb = nullptr;
    if (qimGetPictureProperty(picture, QPP_THUMB, &thumb, int32_t(sizeof thumb)) == int32_t(sizeof thumb))
        qimDeleteBlock(thumb);
    qimDestroyView(view);
    qimDeletePicture(picture);
}

}  // namespace

int JpegReader(const uint8_t* data, size_t size) {
    lowerLimits();
    InputFile in(data, size, ".jpg");
    runEntry(in, qimImportProc);
    runEntry(in, qimInfoProc);
    return 0;
}

int ExifApp1Reader(const uint8_t* data, size_t size) {
    lowerLimits();
    // SOI, APP1 "Exif", then the input as the TIFF structure.
    std::string file = "\xFF\xD8\xFF\xE1";
    const size_t length = std::min<size_t>(size + 8, 0xFFFF);
    file += char(length >> 8);
    file += char(length & 0xFF);
    file.append("Exif\0\0", 6);
    file.append(reinterpret_cast<const char*>(data), size);
    InputFile in(reinterpret_cast<const uint8_t*>(file.data()), file.size(), ".jpg");
    QimPicture* picture = qimCreatePicture();
    HANDLE f = nullptr;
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
    runEntry(in, qimImportProc);
    runEntry(in, qimInfoProc);
    return 0;
}

}  // namespace qimexif::fuzz
