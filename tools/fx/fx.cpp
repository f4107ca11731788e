// fx: applies one effect of the effects engine to a picture, or draws the
// sheet of every effect at sliders 0, 50 and 100.
//
//   fx CODE[.SUB] IN OUT [SLIDER...]   e.g. fx 82.2 photo.jpg edges.png 40
//   fx --whole CODE[.SUB] IN OUT ...    the same, the picture always held whole
//   fx --sheet OUT [IN]                 IN defaults to a drawn sample photo
//
// An effect that changes each pixel by itself, from a JPEG to a JPEG, runs a
// band of rows at a time (the same file, a fraction of the memory).
// Pictures are read and written through the utility library (any format it
// knows, told by content when reading and by extension when writing).
// Paths may be the host's ("/home/ann/a.jpg") or the system's ("Z:\...").
#include "SamplePhoto.h"

#include "fxcore/fxcore.h"
#include "orlo/OrloDLL.h"

#include "win32.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string systemPath(const std::string& p) {
    if (p.size() >= 2 && p[1] == ':')
        return p;
    std::string abs = std::filesystem::absolute(p).lexically_normal().string();
    for (char& c : abs)
        if (c == '/')
            c = '\\';
    return "Z:" + abs;
}

struct Effect {
    int code;
    int sub;
    const char* name;
};

// Every code with a routine, in code order; the sub-codes the front end knows.
const Effect kEffects[] = {
    {1, 0, "auto tone"},     {2, 0, "brightness"},     {3, 0, "hue"},            {4, 0, "levels"},
    {6, 0, "equalise"},      {7, 0, "negative"},       {9, 0, "soft blur"},      {10, 0, "unsharp mask"},
    {12, 0, "median"},       {14, 0, "random pixels"}, {15, 0, "contour"},       {16, 0, "solarise"},
    {17, 0, "log curve"},    {81, 0, "most frequent"}, {82, 1, "edges, light"},  {82, 2, "edges, dark"},
    {83, 0, "noise"},        {84, 0, "scatter"},       {85, 0, "drip"},          {86, 0, "ripple"},
    {87, 0, "jitter"},       {88, 0, "bevel tiles"},   {89, 0, "mosaic"},        {90, 1, "relief"},
    {90, 3, "gray relief"},  {91, 0, "motion blur"},   {92, 0, "fish-eye"},      {93, 0, "pinch"},
    {94, 0, "bulge"},        {95, 0, "swirl"},         {96, 0, "twist"},         {97, 0, "cylinder"},
    {98, 0, "wave"},         {100, 0, "heat colours"},
};

HGLOBAL apply(HGLOBAL dib, int code, int sub, const std::vector<int>& sliders) {
    return static_cast<HGLOBAL>(
        DoEnhanceAndEffect(dib, code | (sub << 8), sliders.data(), static_cast<int>(sliders.size()), nullptr));
}

// Codes whose every pixel depends on that pixel and the sliders alone.
bool perPixel(int code) { return code == 2 || code == 7 || code == 16 || code == 17; }

constexpr int kBandRows = 64;

struct BandEffect {
    int code;
    const std::vector<int>* sliders;
};

HGLOBAL applyToBand(HGLOBAL band, int, void* context) {
    auto* e = static_cast<BandEffect*>(context);
    return apply(band, e->code, 0, *e->sliders);
}

int usage() {
    std::fprintf(stderr,
                 "usage: fx [--whole] CODE[.SUB] IN OUT [SLIDER...]\n"
                 "       fx --sheet OUT [IN]\n");
    return 2;
}

int runOne(int argc, char** argv, bool whole) {
    int code = 0, sub = 0;
    if (std::sscanf(argv[1], "%d.%d", &code, &sub) < 1 || code < 0 || code > 255 || sub < 0 || sub > 255)
        return usage();
    std::vector<int> sliders;
    for (int i = 4; i < argc; ++i)
        sliders.push_back(std::atoi(argv[i]));
    if (!whole && sub == 0 && perPixel(code)) {
        BandEffect effect{code, &sliders};
        // Anything but success (not a JPEG, or a failure) takes the whole route, which reports it.
        if (OrloFilterJpegFile(systemPath(argv[2]).c_str(), systemPath(argv[3]).c_str(), 0, kBandRows, applyToBand,
                               &effect) == 1)
            return 0;
    }
    HGLOBAL in = OrloOpenFile(systemPath(argv[2]).c_str(), 0, 0);
    if (!in) {
        std::fprintf(stderr, "fx: cannot read %s\n", argv[2]);
        return 1;
    }
    HGLOBAL out = apply(in, code, sub, sliders);
    GlobalFree(in);
    if (!out) {
        std::fprintf(stderr, "fx: effect %d.%d gave no picture\n", code, sub);
        return 1;
    }
    int ok = OrloSaveFile(out, systemPath(argv[3]).c_str(), ORLO_FMT_BY_EXTENSION, nullptr);
    GlobalFree(out);
    if (!ok) {
        std::fprintf(stderr, "fx: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

// ---- the sheet ----

constexpr int kCellW = 160;
constexpr int kCellH = 120;
constexpr int kLabelH = 16;
constexpr int kGap = 6;
constexpr int kPerRow = 2;  // effects per sheet row, three cells each
constexpr int kTitleH = 28;

// Copies a 24-bit packed DIB (resampled to the cell) into the sheet's
// bottom-up bits with its top-left corner at (left, top) counted from the top.
void placeCell(BYTE* sheet, int sheetStride, int sheetH, HGLOBAL dib, int left, int top) {
    HGLOBAL cell = OrloDibResampleHQ(dib, kCellW, kCellH);
    HGLOBAL rgb = cell;
    if (cell && OrloDibGetType(cell) != ORLO_DIB_TRUECOLOR24)
        rgb = OrloDibConvert8BitToTrueColor(cell);
    if (!rgb)
        return;
    const BYTE* base = static_cast<const BYTE*>(GlobalLock(rgb));
    auto* hd = reinterpret_cast<const BITMAPINFOHEADER*>(base);
    const BYTE* bits = base + hd->biSize + hd->biClrUsed * 4;
    int stride = ((kCellW * 24 + 31) / 32) * 4;
    for (int y = 0; y < kCellH; ++y) {
        const BYTE* src = bits + SIZE_T(kCellH - 1 - y) * stride;
        BYTE* dst = sheet + SIZE_T(sheetH - 1 - (top + y)) * sheetStride + SIZE_T(left) * 3;
        std::memcpy(dst, src, SIZE_T(kCellW) * 3);
    }
    GlobalUnlock(rgb);
    if (rgb != cell)
        GlobalFree(rgb);
    GlobalFree(cell);
}

int runSheet(const char* outPath, const char* inPath) {
    HGLOBAL photo = inPath ? OrloOpenFile(systemPath(inPath).c_str(), 0, 0) : fxtool::MakeSamplePhoto(480, 360);
    if (!photo) {
        std::fprintf(stderr, "fx: cannot read %s\n", inPath ? inPath : "the sample photo");
        return 1;
    }
    int count = static_cast<int>(sizeof kEffects / sizeof kEffects[0]);
    int rows = (count + kPerRow - 1) / kPerRow;
    int width = kGap + kPerRow * 3 * (kCellW + kGap) + (kPerRow - 1) * kGap;
    int height = kTitleH + rows * (kLabelH + kCellH + kGap) + kGap;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    BYTE* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    if (!bitmap) {
        std::fprintf(stderr, "fx: no memory for the sheet\n");
        return 1;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    int stride = ((width * 24 + 31) / 32) * 4;
    std::memset(bits, 0xF0, SIZE_T(stride) * height);
    for (int i = 0; i < count; ++i) {
        int col0 = (i % kPerRow) * (3 * (kCellW + kGap) + kGap);
        int top = kTitleH + (i / kPerRow) * (kLabelH + kCellH + kGap);
        for (int s = 0; s < 3; ++s) {
            int left = kGap + col0 + s * (kCellW + kGap);
            HGLOBAL out = apply(photo, kEffects[i].code, kEffects[i].sub, {s * 50});
            if (out) {
                placeCell(bits, stride, height, out, left, top + kLabelH);
                GlobalFree(out);
            } else {
                for (int y = 0; y < kCellH; ++y)
                    std::memset(bits + SIZE_T(height - 1 - (top + kLabelH + y)) * stride + SIZE_T(left) * 3, 0x90,
                                SIZE_T(kCellW) * 3);
            }
        }
    }
    GdiFlush();
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HFONT bold = CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, bold);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(20, 20, 20));
    const char* title = "Effects at sliders 0, 50 and 100 (grey: no picture)";
    TextOutA(dc, kGap, 6, title, static_cast<int>(std::strlen(title)));
    SelectObject(dc, font);
    for (int i = 0; i < count; ++i) {
        int col0 = (i % kPerRow) * (3 * (kCellW + kGap) + kGap);
        int top = kTitleH + (i / kPerRow) * (kLabelH + kCellH + kGap);
        for (int s = 0; s < 3; ++s) {
            char label[64];
            if (kEffects[i].sub)
                std::snprintf(label, sizeof label, "%d.%d %s, %d", kEffects[i].code, kEffects[i].sub,
                              kEffects[i].name, s * 50);
            else
                std::snprintf(label, sizeof label, "%d %s, %d", kEffects[i].code, kEffects[i].name, s * 50);
            TextOutA(dc, kGap + col0 + s * (kCellW + kGap), top + 1, label, static_cast<int>(std::strlen(label)));
        }
    }
    GdiFlush();
    // The sheet as a packed DIB for the writer.
    HGLOBAL packed = GlobalAlloc(GHND, 40 + SIZE_T(stride) * height);
    BYTE* p = static_cast<BYTE*>(GlobalLock(packed));
    std::memcpy(p, &info.bmiHeader, 40);
    std::memcpy(p + 40, bits, SIZE_T(stride) * height);
    GlobalUnlock(packed);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bold);
    DeleteObject(bitmap);
    DeleteDC(dc);
    GlobalFree(photo);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(outPath).parent_path(), ec);
    int ok = OrloSaveFile(packed, systemPath(outPath).c_str(), ORLO_FMT_BY_EXTENSION, nullptr);
    GlobalFree(packed);
    if (!ok) {
        std::fprintf(stderr, "fx: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--sheet") == 0)
        return runSheet(argv[2], argc >= 4 ? argv[3] : nullptr);
    const bool whole = argc >= 2 && std::strcmp(argv[1], "--whole") == 0;
    if (whole) {
        --argc;
        ++argv;
    }
    if (argc < 4)
        return usage();
    return runOne(argc, argv, whole);
}
