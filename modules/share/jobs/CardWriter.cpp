// The memory-card writer. Card contents come from strangers' cameras: names
// are taken only in the two fixed shapes, and every listing is bounded.
#include "CardWriter.h"

#include "exif/ExifFile.h"
#include "orlo/OrloDLL.h"

#include <cstdio>
#include <cstring>

namespace share {

namespace {

constexpr int kMaxEntries = 100000;  // entries looked at in one folder listing
constexpr int kMaxFolderNumber = 999;
constexpr int kMaxFileNumber = 9999;
constexpr int kFirstFolderNumber = 100;
constexpr const char* kOwnSuffix = "__BRX";
constexpr int kQuality = 90;
constexpr int kThumbWidth = 160, kThumbHeight = 120;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool preferredSuffix(const char* name) {
    return std::strcmp(name + 3, "CDPFP") == 0 || std::strcmp(name + 3, "_PANA") == 0;
}

// Calls `take` with every entry of the listing `pattern` (at most kMaxEntries).
template <typename Take>
void listFolder(const std::string& pattern, Take take) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    int seen = 0;
    do {
        take(data);
    } while (++seen < kMaxEntries && FindNextFileA(find, &data));
    FindClose(find);
}

// The highest camera file number among the folder's JPEGs, 0 when none.
int highestFileNumber(const std::string& folder) {
    int highest = 0;
    listFolder(folder + "\\*.jpg", [&](const WIN32_FIND_DATAA& data) {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return;
        const int n = DcfFileNumber(data.cFileName);
        if (n > highest)
            highest = n;
    });
    return highest;
}

// A new folder numbered after the highest other one; none past 999.
DcfTarget newFolder(const std::string& dcim, int highestOther) {
    DcfTarget target;
    const int number = highestOther + 1;
    if (number > kMaxFolderNumber)
        return target;
    char name[32];
    std::snprintf(name, sizeof name, "%3d%s", number, kOwnSuffix);
    const std::string path = dcim + name;
    // An existing folder of that name is used as it is.
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return target;
    target.folder = path;
    return target;
}

// The folder when `count` more numbers fit after its highest, else a new one.
DcfTarget fillOrNew(const std::string& dcim, const char* name, int count, int highestOther) {
    const std::string path = dcim + name;
    const int last = highestFileNumber(path);
    if (count + last > kMaxFileNumber)
        return newFolder(dcim, highestOther);
    return {path, last};
}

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

std::string FormatDcfName(int number) {
    if (number < 0 || number > kMaxFileNumber)
        return "";
    char name[32];
    std::snprintf(name, sizeof name, "IMGA%1d%1d%1d%1d", number / 1000, number / 100 % 10, number / 10 % 10, number % 10);
    return name;
}

int DcfFileNumber(const char* name) {
    if (!name || std::strlen(name) != 12)
        return -1;
    int n = 0;
    for (int i = 4; i < 8; ++i) {
        if (!isDigit(name[i]))
            return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

int DcfFolderNumber(const char* name) {
    if (!name || std::strlen(name) != 8 || !isDigit(name[0]) || !isDigit(name[1]) || !isDigit(name[2]))
        return -1;
    return (name[0] - '0') * 100 + (name[1] - '0') * 10 + (name[2] - '0');
}

DcfTarget ChooseDcfFolder(char drive, int count) {
    const std::string dcim = std::string(1, drive) + ":\\DCIM\\";
    int candidate = -1, highestOther = kFirstFolderNumber - 1;
    std::string candidateName, otherName;
    listFolder(dcim + "*", [&](const WIN32_FIND_DATAA& data) {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        const int n = DcfFolderNumber(data.cFileName);
        if (n < 0)
            return;
        if (preferredSuffix(data.cFileName)) {
            if (n > candidate) {
                candidate = n;
                candidateName = data.cFileName;
            }
        } else if (n > highestOther) {
            // The highest-numbered other folder, whatever the listing's order.
            highestOther = n;
            otherName = data.cFileName;
        }
    });
    if (candidate >= 0) {
        if (candidate < kFirstFolderNumber)
            return newFolder(dcim, highestOther);
        if (candidate >= kMaxFolderNumber)
            return {};
        return fillOrNew(dcim, candidateName.c_str(), count, highestOther);
    }
    if (highestOther >= kMaxFolderNumber)
        return {};
    if (highestOther >= kFirstFolderNumber)
        return fillOrNew(dcim, otherName.c_str(), count, highestOther);
    return newFolder(dcim, highestOther);
}

SIZE DcfCanvasSize(int w, int h) {
    if (w * 3 == h * 4)
        return {w, h};
    const int c = h * 4 < w * 3 ? (w + 3) / 4 : (h + 2) / 3;
    return {4 * c, 3 * c};
}

int WriteDcfImage(const char* path, HGLOBAL dib, int keep) {
    int w = 0, h = 0;
    if (!dib || !OrloDibGetSize(dib, &w, &h) || w <= 0 || h <= 0)
        return 0;
    const SIZE canvas = DcfCanvasSize(w, h);
    if (canvas.cx == w && canvas.cy == h) {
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
        if (!dib || name.empty()) {
            if (dib)
                GlobalFree(dib);
            ++job->failed;
            continue;
        }
        const std::string target = folder + name + ".jpg";
        int keep = 0;
        char version[8] = "";
        if (fromFile && g_ExifFile.CheckIsExifJPEG(doc->path) == 0 && g_ExifFile.GetExifVer(doc->path, version) &&
            std::strcmp(version, "0200") > 0)
            keep = 1;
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
    const bool all = job->written.load() == static_cast<int>(job->photos.size());
    FinishJob(job, all ? kJobDone : kJobFailed);
}

}  // namespace share
