// What the format plug-ins' fuzz entries share: the input as a private file
// of the temporary folder, and one run of a plug-in entry over a fresh
// picture and view, as the scheduler calls it.
#pragma once

#include "qim/qimhelpr.h"
#include "qim/qimengin.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace lh::fuzz {

// The bytes as a file named with `extension`, removed again at the end.
struct InputFile {
    std::string host, windows;
    InputFile(const uint8_t* data, size_t size, const char* extension) {
        const char* dir = std::getenv("LH_TEMP_DIR");
        host = std::string(dir && *dir ? dir : "/tmp") + "/plugin-fuzz-" + std::to_string(getpid()) + extension;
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
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
};

// Runs one entry (import or information) on the file; a code the plug-in
// raises is an answer, not a fault.
inline void runPluginEntry(const InputFile& in, int32_t (*entry)(QimView*, HANDLE)) {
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

}  // namespace lh::fuzz
