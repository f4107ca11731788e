#include "dib_fuzz.h"

#include "BmpFormat.h"
#include "DibPlugin.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace dib::fuzz {

namespace {

// The reader works on the engine's files: each input goes to a private file.
struct InputFile {
    std::string host, windows;
    InputFile(const uint8_t* data, size_t size) {
        const char* dir = std::getenv("LH_TEMP_DIR");
        host = std::string(dir && *dir ? dir : "/tmp") + "/dib-fuzz-" + std::to_string(getpid()) + ".bmp";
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

int BmpReader(const uint8_t* data, size_t size) {
    // Small pictures only, so that each input stays fast.
    dibLimits().maxPixels = uint64_t(1) << 20;
    InputFile in(data, size);
    runEntry(in, qimImportProc);
    runEntry(in, qimInfoProc);
    return 0;
}

}  // namespace dib::fuzz
