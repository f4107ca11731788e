// libFuzzer target: bytes taken as a clip-art file (an enhanced metafile, or a
// Windows metafile when the first byte is odd), loaded and rendered at 24 x 24.
#include "editing/MetafileShape.h"
#include "gdiplus/Gdiplus.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ULONG_PTR token = [] {
        ULONG_PTR t = 0;
        Gdiplus::GdiplusStartupInput in;
        Gdiplus::GdiplusStartup(&t, &in, nullptr);
        return t;
    }();
    (void)token;
    const bool windows = size > 0 && (data[0] & 1);
    const std::string path = "/tmp/decor_fuzz_" + std::to_string(getpid()) + (windows ? ".wmf" : ".emf");
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    MetafileShape shape;
    shape.Load(path.c_str());
    if (HGLOBAL image = shape.GetImage(24, 24))
        GlobalFree(image);
    if (HGLOBAL mask = shape.GetMask())
        GlobalFree(mask);
    std::remove(path.c_str());
    return 0;
}
