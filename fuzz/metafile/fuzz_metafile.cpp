// libFuzzer target: the enhanced-metafile reader (METAFILE_FUZZ_WINDOWS unset)
// or the Windows-metafile reader, each played onto a small memory DC.
#include "win32/gdi.h"
#include "win32/metafile.h"

#include <cstddef>
#include <cstdint>

namespace {

HDC target() {
    static HDC dc = [] {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 64;
        bi.bmiHeader.biHeight = -64;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        HDC d = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        SelectObject(d, CreateDIBSection(d, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        return d;
    }();
    return dc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef METAFILE_FUZZ_WINDOWS
    HENHMETAFILE mf = SetWinMetaFileBits(static_cast<UINT>(size), data, nullptr, nullptr);
#else
    HENHMETAFILE mf = SetEnhMetaFileBits(static_cast<UINT>(size), data);
#endif
    if (!mf)
        return 0;
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(mf, sizeof header, &header);
    PIXELFORMATDESCRIPTOR pfd;
    GetEnhMetaFilePixelFormat(mf, sizeof pfd, &pfd);
    RECT dest{0, 0, 64, 64};
    PlayEnhMetaFile(target(), mf, &dest);
    DeleteEnhMetaFile(mf);
    return 0;
}
