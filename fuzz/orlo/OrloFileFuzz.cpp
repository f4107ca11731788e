/*
 * Writes the input to a file with the extension its first byte selects, then opens that file
 * through the library's flat or layered entries. Each bitmap that comes back is sampled and freed
 * by touch(), and layered images are flattened first. The file lives as long as the InputFile
 * object, so the path is good for all calls of one run.
 */
#include "OrloFileFuzz.h"

#include "OrloFuzzInput.h"
#include "orlo/OrloDLL.h"
#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace orlo::fuzz {

namespace {

// The bytes after the selector as a private file; answers its Windows path.
struct InputFile {
    std::string host, windows;
    // Needs at least the selector byte, which both entries check first. An input of that byte
    // alone gives an empty file.
    InputFile(const uint8_t* data, size_t size) {
        const char* dir = std::getenv("LH_TEMP_DIR");
        // The process id in the name keeps fuzz processes running side by side from overwriting
        // each other's file.
        host = std::string(dir && *dir ? dir : "/tmp") + "/orlo-fuzz-" + std::to_string(getpid()) +
               lh::fuzz::orloExtension(data[0]);
        if (FILE* f = std::fopen(host.c_str(), "wb")) {
            if (size > 1)
                std::fwrite(data + 1, 1, size - 1, f);
            std::fclose(f);
        }
        windows = "Z:" + host;
        for (char& c : windows)
            if (c == '/')
                c = '\\';
    }
    ~InputFile() { std::remove(host.c_str()); }
};

// Every row of a DIB the library answered, read as a caller reads it.
void touch(HGLOBAL dib) {
    if (!dib)
        return;
    SIZE_T size = GlobalSize(dib);
    if (auto* p = static_cast<const uint8_t*>(GlobalLock(dib))) {
        // Being volatile, the sum keeps the compiler from dropping the reads. They fall on offsets
        // 0, 61, 122 and so on, up to the block's size.
        volatile uint8_t sum = 0;
        for (SIZE_T i = 0; i < size; i += 61)
            sum = sum + p[i];
        GlobalUnlock(dib);
    }
    GlobalFree(dib);
}

}  // namespace

int FileReader(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    InputFile in(data, size);
    const char* path = in.windows.c_str();
    touch(OrloOpenFile(path, 0, 0));
    touch(OrloOpenFileThumbnail(path, 40, 30, 0, 0));
    touch(OrloLoadBmpFileThumbnail(path, 16, 16));
    int w = 0, h = 0;
    OrloGetFileImageSize(path, &w, &h);
    // The JPEG thumbnail is asked for only when the size reader accepts the file, whatever its
    // extension.
    if (GetJpgSize(path, &w, &h))
        touch(OrloLoadJpgFileThumbnail(path, 16, 16));
    return 0;
}

int DocumentReader(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    InputFile in(data, size);
    // Both openers run before the loop body starts, so the two images exist side by side; either
    // may be null.
    for (HGLOBAL image : {OrloOpenFileAsImage(in.windows.c_str(), 0, nullptr), OrloLoadVlfFileAsImage(in.windows.c_str())}) {
        if (!image)
            continue;
        int w = 0, h = 0;
        // Height is passed before width here, unlike in the size calls of FileReader.
        GetLayeredImageSize(image, &h, &w);
        touch(OrloImageFlatten(image, RGB(255, 255, 255)));
        OrloImageDelete(image);
    }
    return 0;
}

}  // namespace orlo::fuzz
