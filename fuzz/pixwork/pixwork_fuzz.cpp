/*
 * Turns input bytes into calls on the DIB library and the brush tools. Calls() reads 21 bytes of
 * choices, builds three DIBs from the rest and runs one group of operations chosen by the first
 * byte; TipFile() loads the input as a brush tip and paints a short stroke with it. Answered DIBs
 * go through touch(), which reads their rows and frees them, while the source DIBs stay with the
 * entry that made them.
 */
#include "pixwork_fuzz.h"

#include "brush/Brush.h"
#include "pixwork/Pixwork.h"
#include "dib/PackedDib.h"
#include "win32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace pixwork::fuzz {

namespace {

// A cursor over the input that gives zeros once the bytes run out, so reading cannot pass the end.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    int byte() { return pos < size ? data[pos++] : 0; }
    // A small signed number, mostly near the DIB's size.
    int number() {
        // The top bit is the sign and the other seven the size, giving -127 to 127: 0x05 is 5,
        // 0x85 is -5, and 0x80 is 0 again.
        const int b = byte();
        return (b & 0x80) ? -(b & 0x7F) : b;
    }
};

// The bytes as they are, header included, so the library meets headers that may be nonsense. An
// empty input still gives a one-byte block.
HGLOBAL blockOf(const uint8_t* bytes, size_t n) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::max<size_t>(n, 1));
    if (!h)
        return nullptr;
    if (n)
        std::memcpy(GlobalLock(h), bytes, n), GlobalUnlock(h);
    return h;
}

// A sound DIB of up to 64 x 64 whose pixels are the given bytes (repeated).
HGLOBAL smallDib(int w, int h, int bits, const uint8_t* bytes, size_t n) {
    // Depths up to 8 bits carry a full colour table, 2, 16 or 256 entries; deeper ones have none,
    // and their pixels follow the header directly.
    const int colours = bits <= 8 ? (1 << bits) : 0;
    const int stride = DibRowBytes(w, bits);
    const size_t total = sizeof(BITMAPINFOHEADER) + size_t(colours) * 4 + size_t(stride) * size_t(h);
    // Zeroed memory leaves the header fields not set below at 0, which makes the DIB uncompressed,
    // and leaves the pixels black when no bytes are given.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, total);
    if (!dib)
        return nullptr;
    auto* base = static_cast<BYTE*>(GlobalLock(dib));
    auto* hdr = reinterpret_cast<BITMAPINFOHEADER*>(base);
    hdr->biSize = sizeof(BITMAPINFOHEADER);
    hdr->biWidth = w;
    hdr->biHeight = h;
    hdr->biPlanes = 1;
    hdr->biBitCount = WORD(bits);
    hdr->biClrUsed = DWORD(colours);
    auto* table = reinterpret_cast<RGBQUAD*>(base + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < colours; ++i) {
        // Spreads a grey ramp over the table: 4 bits give steps of 17 from 0 to 255, and 1 bit
        // gives just black and white.
        const BYTE v = BYTE(i * 255 / std::max(1, colours - 1));
        table[i] = RGBQUAD{v, v, v, 0};
    }
    BYTE* rows = base + sizeof(BITMAPINFOHEADER) + size_t(colours) * 4;
    // The test of n also guards the remainder, which would otherwise divide by zero for an empty
    // input.
    for (size_t i = 0; n && i < size_t(stride) * size_t(h); ++i)
        rows[i] = bytes[i % n];
    GlobalUnlock(dib);
    return dib;
}

// Every byte of an answered DIB read, so a bad header shows under the sanitizers.
void touch(HGLOBAL dib) {
    if (!dib)
        return;
    DibView v(dib);
    unsigned sum = 0;
    if (v)
        for (int y = 0; y < v.height; ++y)
            for (int i = 0; i < v.rowBytes; ++i)
                sum += v.row(y)[i];
    (void)sum;
    GlobalFree(dib);
}

void touch2(int ok, HGLOBAL a, HGLOBAL b) {
    (void)ok;
    touch(a);
    touch(b);
}

}  // namespace

int Calls(const uint8_t* data, size_t size) {
    // One byte for the call, 16 for the numbers and one each for the raw flag, width, height and
    // depth make 21. The pixel bytes after them may be empty.
    if (size < 21)
        return 0;
    Reader r{data, size};
    const int call = r.byte();
    int n[16];
    for (int& v : n)
        v = r.number();
    const bool raw = r.byte() & 1;
    const int w = r.byte() % 64 + 1, h = r.byte() % 64 + 1;
    // 8 and 24 bits stand in the table twice, so they come up twice as often as the other depths.
    static const int depths[] = {1, 4, 8, 16, 24, 32, 8, 24};
    const int bits = depths[r.byte() % 8];
    const uint8_t* rest = data + r.pos;
    const size_t restSize = size - r.pos;
    HGLOBAL dib = raw ? blockOf(rest, restSize) : smallDib(w, h, bits, rest, restSize);
    // The second DIB: 8-bit or 1-bit of a size of its own from the numbers.
    HGLOBAL other = smallDib(std::abs(n[12]) % 64 + 1, std::abs(n[13]) % 64 + 1, (n[14] & 1) ? 1 : 8, rest, restSize);
    // Matches the first DIB's size only when that one was built by smallDib(); a raw block has
    // whatever size its header says.
    HGLOBAL same = smallDib(w, h, 8, rest, restSize);
    HGLOBAL a = nullptr, b = nullptr;
    // Repeats one number in the three colour bytes and then changes the low bits: 2 and 1 give
    // 0x020203. A negative number wraps and also sets the top byte, as -1 and 0 give 0xFFFEFEFF.
    const COLORREF colour = COLORREF(uint32_t(n[8]) * 0x10101u ^ uint32_t(n[9]));
    // Remainders 0 to 26 have a case of their own; 27, 28 and 29 fall to the brush stroke in the
    // default, which gives it a larger share.
    switch (call % 30) {
    case 0: {
        int x, y;
        GetDibSize(dib, &x, &y);
        break;
    }
    case 1:
        touch(ProcessExactRotate(dib, n[0] * 90));
        break;
    case 2:
        // Angles range from -508 to 508, so they also go past a full turn both ways.
        touch(ProcessRotate(dib, n[0] * 3 + n[1], colour));
        break;
    case 3:
        touch(ProcessPartialResample(dib, n[0], n[1], n[2] * 4, n[3] * 4, n[4], n[5]));
        break;
    case 4:
        touch(ProcessResample(dib, n[2], n[3]));
        break;
    case 5:
        touch(ProcessCrop(dib, other, n[0], n[1], colour));
        break;
    case 6:
        touch(ProcessConvertTo24BitColor(dib));
        touch(ProcessConvertToGrayScale(dib));
        IsDibGray(dib);
        break;
    case 7:
        // Masking with 3 keeps the operation in 0 to 3 even for negative numbers, as -1 & 3 is 3.
        // The second call swaps the roles, so each DIB is used once as picture and once as mask.
        touch(ProcessMaskOperation(dib, other, n[0], n[1], n[2] & 3));
        touch(ProcessMaskOperation(other, dib, n[3], n[4], n[5] & 3));
        break;
    case 8:
        touch(ProcessFillColor(dib, other, POINT{n[0], n[1]}, colour, n[2] & 1));
        break;
    case 9:
        touch2(ProcessSeedFill(dib, (n[5] & 1) ? same : nullptr, n[0], n[1], 1, n[2], n[3], n[4], colour, &a, &b), a,
               b);
        break;
    case 10:
        // Odd numbers become 1, while even ones pass unchanged, zero and negative ones included.
        touch(CreateMagicMaskFromDib(dib, n[0], n[1], n[2] & 1 ? 1 : n[2], n[3], n[4], n[5]));
        break;
    case 11:
        touch(ProcessGradientFill(dib, POINT{n[0], n[1]}, POINT{n[2], n[3]}, 1, 1, n[4], 1, 5, colour, ~colour));
        break;
    case 12:
        touch(ProcessFillPattern(dib, other, 0, n[0], n[1]));
        break;
    case 13: {
        tagParamSoftEdge p{n[0], n[1]};
        touch(ProcessSoftEdge(dib, &p));
        break;
    }
    case 14: {
        tagParamShadow p{n[0], n[1], int32_t(colour), n[2], n[3], n[4]};
        touch2(GetShadowDib(dib, &a, &b, &p), a, b);
        break;
    }
    case 15: {
        tagParamBrightnessContrast p{0, n[0], n[1]};
        touch(ProcessBrightnessAndContrast(dib, &p));
        break;
    }
    case 16: {
        tagParamHueSaturation p{n[0] * 3, n[1]};
        touch(ProcessHueAndSaturation(dib, &p));
        break;
    }
    case 17: {
        tagParamColorTone p{n[0]};
        touch(ProcessColorTone(dib, &p));
        break;
    }
    case 18: {
        tagParamUnsharpMask p{n[0], n[1] * 4, n[2]};
        touch(ProcessUnsharpMask(dib, &p));
        break;
    }
    case 19: {
        tagParamBlur p{n[0], 0};
        touch(ProcessBlur(dib, &p));
        break;
    }
    case 20: {
        tagParamAutoLevel p{0, n[0], 0};
        touch(ProcessAutoLevel(dib, &p));
        break;
    }
    case 21: {
        tagParamScratch p{n[0], n[1]};
        touch(ProcessScratch(dib, &p));
        break;
    }
    case 22:
        touch(ProcessAddNoise(dib, n[0]));
        break;
    case 23:
        touch(EnhanceAndEffects(dib, unsigned(n[0]) & 63, n[1]));
        break;
    case 24:
        touch2(ProcessMelting(dib, same, n[0], &a, &b), a, b);
        break;
    case 25:
        touch2(ProcessSplash(dib, same, n[0], &a, &b), a, b);
        break;
    case 26: {
        tagParamWrinkle p{n[0], n[1]};
        // The second DIB either has the size chosen for the first or one of its own, which tries
        // the mismatch too.
        touch2(ProcessWrinkle(dib, (n[2] & 1) ? other : same, &p, &a, &b), a, b);
        break;
    }
    default: {
        // A stroke over the DIB with a tool and its mask.
        InitializeBrushModule();
        tagStrokeInfo info{};
        info.image = dib;
        info.mask = (n[0] & 1) ? same : other;
        info.toolValue = colour;
        info.imageOnly = n[1] & 1;
        static const int tools[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17};
        // The cast keeps the index from going negative: -1 becomes 4294967295, whose remainder by
        // 11 is 3, and so picks tool 4.
        const int tool = tools[unsigned(n[2]) % 11];
        // The clone source is set before binding, whichever tool was picked.
        SetClonePos(same, nullptr, n[3], n[4]);
        if (BindBrush(tool, &info)) {
            SetOpacity(tool, n[5] * 2);
            // One stroke over three points, with the last argument going 1, 0, -1. The points may
            // lie outside the DIB.
            ProcessBrushTool(POINT{n[6], n[7]}, 1);
            ProcessBrushTool(POINT{n[8], n[9]}, 0);
            ProcessBrushTool(POINT{n[10], n[11]}, -1);
        }
        DeInitializeBrushModule();
        break;
    }
    }
    // The operations leave their inputs with the caller, so all three are freed here. A DIB whose
    // allocation failed is null and is skipped.
    for (HGLOBAL hnd : {dib, other, same})
        if (hnd)
            GlobalFree(hnd);
    return 0;
}

int TipFile(const uint8_t* data, size_t size) {
    const char* dir = std::getenv("LH_TEMP_DIR");
    const std::string host = std::string(dir && *dir ? dir : "/tmp") + "/pixwork-tip-" + std::to_string(getpid()) + ".bmp";
    if (FILE* f = std::fopen(host.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string windows = "Z:" + host;
    // The library is given a Windows path, so the slashes of the host path are turned round after
    // the drive prefix.
    std::replace(windows.begin(), windows.end(), '/', '\\');
    InitializeBrushModule();
    // A tip the loader refuses ends the run here, before a picture is built or bound.
    if (LoadBrush(kBrushPaint, windows.c_str())) {
        // The tip file's bytes also serve as the picture's pixels. Both stroke points below lie
        // inside its 32 x 32.
        HGLOBAL img = smallDib(32, 32, 24, data, size);
        tagStrokeInfo info{};
        info.image = img;
        if (BindBrush(kBrushPaint, &info)) {
            ProcessBrushTool(POINT{3, 3}, 1);
            ProcessBrushTool(POINT{28, 20}, -1);
        }
        GlobalFree(img);
    }
    // Runs whether or not the tip loaded, so that each input starts from a freshly initialized
    // module.
    DeInitializeBrushModule();
    std::remove(host.c_str());
    return 0;
}

}  // namespace pixwork::fuzz
