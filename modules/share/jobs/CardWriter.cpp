// The memory-card writer: the 4:3 canvas and the worker.
#include "CardWriter.h"

#include "exif/ExifFile.h"
#include "orlo/OrloDLL.h"

#include <cstdio>
#include <cstring>

namespace share {

namespace {

// Turns the job's photo list into numbered Exif JPEGs on a card, on a worker thread. For each
// photo WriteCardPhotos loads a DIB from the document's file or its in-memory image, copies the
// source file first when its Exif data is to survive, and hands the DIB to WriteDcfImage, which
// centres it on a 4:3 canvas if needed and saves it through the shared g_ExifFile. The function
// that obtains a DIB handle also frees it. The atomic counters in the job carry the outcome back,
// and CardWorker derives the job's result from them.
constexpr int kMaxFileNumber = 9999;
constexpr int kQuality = 90;
constexpr int kThumbWidth = 160, kThumbHeight = 120;

// A 24-bit copy of any DIB (the caller frees it), or null.
HGLOBAL trueColour(HGLOBAL dib) {
    switch (OrloDibGetType(dib)) {
    case ORLO_DIB_TRUECOLOR24: return OrloDibDuplicate(dib);
    case ORLO_DIB_GREY8:
    case ORLO_DIB_PALETTE8: return OrloDibConvert8BitToTrueColor(dib);
    case ORLO_DIB_PALETTE4: return OrloDibConvert4BitToTrueColor(dib);
    case ORLO_DIB_MONO1: return OrloDibConvert1BitToTrueColor(dib);
    case ORLO_DIB_HIGHCOLOR16: return OrloDibConvert16BitToTrueColor(dib);
    default: return nullptr;
    }
}

// The rows of a packed 24-bit DIB (bottom-up) and their stride.
struct Rows {
    unsigned char* bits = nullptr;
    int stride = 0;
};
Rows rowsOf(void* locked) {
    auto* header = static_cast<BITMAPINFOHEADER*>(locked);
    Rows r;
    r.bits = static_cast<unsigned char*>(locked) + header->biSize + OrloDibPaletteSize(header);
    // Rows are padded to 4 bytes: 5 pixels take 15 bytes, and (120 + 31) / 32 * 4 gives a stride
    // of 16.
    r.stride = ((header->biWidth * 24 + 31) / 32) * 4;
    return r;
}

// The picture on a white canvas of `canvas`, centred; null when it cannot be made.
HGLOBAL onCanvas(HGLOBAL dib, int w, int h, SIZE canvas) {
    HGLOBAL picture = trueColour(dib);
    if (!picture)
        return nullptr;
    HGLOBAL out = OrloDibNew(canvas.cx, canvas.cy, 24, 0, 0xFFFFFF);
    if (out) {
        void* src = GlobalLock(picture);
        void* dst = GlobalLock(out);
        const Rows from = rowsOf(src), to = rowsOf(dst);
        // A 1000 x 1000 picture on its 1336 x 1002 canvas gets left 168 and top 1. The canvas is
        // never smaller than the picture, so neither margin is negative and the copied rows stay
        // inside.
        const int left = (canvas.cx - w) / 2, top = (canvas.cy - h) / 2;
        // Bottom-up rows: the picture's row y (from the top) is stored h - 1 - y.
        for (int y = 0; y < h; ++y) {
            const unsigned char* s = from.bits + static_cast<size_t>(h - 1 - y) * from.stride;
            unsigned char* d = to.bits + static_cast<size_t>(canvas.cy - 1 - (top + y)) * to.stride + left * 3;
            std::memcpy(d, s, static_cast<size_t>(w) * 3);
        }
        GlobalUnlock(out);
        GlobalUnlock(picture);
    }
    GlobalFree(picture);
    return out;
}

bool fileExists(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

}  // namespace

SIZE DcfCanvasSize(int w, int h) {
    if (w * 3 == h * 4)
        return {w, h};
    // The side that is too long for 4:3 sets the unit c, rounded up so that nothing is cut off:
    // 1920 x 1080 gives c = 480 and 1920 x 1440, 1000 x 1000 gives c = 334 and 1336 x 1002.
    const int c = h * 4 < w * 3 ? (w + 3) / 4 : (h + 2) / 3;
    return {4 * c, 3 * c};
}

int WriteDcfImage(const char* path, HGLOBAL dib, int keep) {
    int w = 0, h = 0;
    if (!dib || !OrloDibGetSize(dib, &w, &h) || w <= 0 || h <= 0)
        return 0;
    const SIZE canvas = DcfCanvasSize(w, h);
    if (canvas.cx == w && canvas.cy == h) {
        // The thumbnail save works on a file that is already at the path: either the caller's copy
        // (keep) or the one created here.
        if (!keep && !g_ExifFile.CreateNewExifJPEG(path, dib, kQuality))
            return 0;
        return g_ExifFile.SaveBackExifJPEGEx(path, dib, kThumbWidth, kThumbHeight, kQuality) ? 1 : 0;
    }
    HGLOBAL page = onCanvas(dib, w, h, canvas);
    if (!page)
        return 0;
    int ok = keep ? g_ExifFile.SaveBackExifJPEG(path, page, kQuality) : g_ExifFile.CreateNewExifJPEG(path, page, kQuality);
    if (ok)
        ok = g_ExifFile.SaveBackExifJPEGEx(path, page, kThumbWidth, kThumbHeight, kQuality);
    GlobalFree(page);
    return ok ? 1 : 0;
}

void WriteCardPhotos(CardJob* job) {
    const int last = job->lastNumber;
    const int count = static_cast<int>(job->photos.size());
    // Nothing is counted on this way out, so CardWorker reports a non-empty list as failed.
    if (last < 0 || last > kMaxFileNumber || job->folder.empty())
        return;
    if (count <= 0) {
        SetJobPercent(100);
        return;
    }
    const std::string folder = job->folder.back() == '\\' ? job->folder : job->folder + "\\";
    int i = 0;
    for (; i < count && !JobStopped(job); ++i) {
        SetJobPercent(100 * i / count);
        const EditDocument* doc = job->photos[static_cast<size_t>(i)];
        // Numbers follow the photo's place in the list, written or not.
        const std::string name = FormatDcfName(last + i + 1);
        HGLOBAL dib = doc && fileExists(doc->path) ? OrloOpenFile(doc->path, 0, 0) : nullptr;
        const bool fromFile = dib != nullptr;
        if (!dib && doc && doc->image)
            dib = OrloImageCropToDib(doc->image, -1, nullptr, nullptr);
        // Past 9999 the name is empty: with last = 9998 the first photo becomes 9999 and the
        // second counts as failed.
        if (!dib || name.empty()) {
            if (dib)
                GlobalFree(dib);
            ++job->failed;
            continue;
        }
        const std::string target = folder + name + ".jpg";
        int keep = 0;
        char version[8] = "";
        // The versions are compared as text, so "0210" and "0220" keep their Exif data and "0200"
        // does not.
        if (fromFile && g_ExifFile.CheckIsExifJPEG(doc->path) == 0 && g_ExifFile.GetExifVer(doc->path, version) &&
            std::strcmp(version, "0200") > 0)
            keep = 1;
        // Loading may have taken long, so the stop is tested again before anything is written;
        // this photo then counts neither as written nor as failed.
        if (JobStopped(job)) {
            GlobalFree(dib);
            break;
        }
        int ok = 1;
        if (keep)
            ok = CopyFileA(doc->path, target.c_str(), FALSE) ? 1 : 0;
        if (ok)
            ok = WriteDcfImage(target.c_str(), dib, keep);
        GlobalFree(dib);
        if (ok)
            ++job->written;
        else
            ++job->failed;
    }
    if (i == count && !JobStopped(job))
        SetJobPercent(100);
}

void CardWorker(void* record) {
    auto* job = static_cast<CardJob*>(record);
    WriteCardPhotos(job);
    // Work this out before FinishJob, after which the record may be gone. A cancelled run has
    // written too few and so ends as failed.
    const bool all = job->written.load() == static_cast<int>(job->photos.size());
    FinishJob(job, all ? kJobDone : kJobFailed);
}

}  // namespace share
