// Saving the photo list, or its selection, as an album of the album library.
#include "model/AlbumSave.h"

#include "commons/SharedObjectIds.h"
#include "director/SharedObj.h"
#include "folioset/Folioset.h"
#include "model/PathList.h"
#include "model/PhotoList.h"
#include "orlo/OrloDLL.h"
#include "shell/BrowserCommands.h"
#include "shell/BrowserIds.h"
#include "shell/ProgressProtocol.h"
#include "slide_show/Transitions.h"
#include "support/ModuleShell.h"
#include "util/BrowserFolders.h"
#include "util/PathTests.h"
#include "util/ShellOps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace browser {

char g_SaveAlbumName[MAX_PATH] = "";
int g_SavedWholeList = 0;

namespace {

constexpr int kStrBadName = 1592, kStrPathsTooLong = 1593, kStrNothingSaved = 1594, kStrCaption = 51;
constexpr std::size_t kPathField = 128, kCaptionField = 16;

// The state of the one save that runs.
uint8_t* g_records = nullptr;  // the locked record table
int g_existing = 0;
int g_added = 0;
int g_tooLong = 0;
int g_withProgress = 0;
std::vector<int> g_addedItems;  // list positions of the photos that became records
ProgressWorkerBlock g_saveBlock = {};

void put16(uint8_t* p, std::size_t at, uint32_t v) {
    p[at] = static_cast<uint8_t>(v);
    p[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void message(int id, int number) {
    char format[1024] = "", text[1100] = "", caption[256] = "";
    ResLibrary::LoadString(id, format, sizeof format);
    ResLibrary::LoadString(kStrCaption, caption, sizeof caption);
    std::snprintf(text, sizeof text, format, number);  // our own resource text, one number at most
    MessageBoxA(g_BrowserFrame, text, caption, MB_OK | MB_ICONINFORMATION);
}

void busy(int on) { InterfaceOBJ(SOBJID_SHAREFUN, IFM_SETTINGS_NOTIFY, on, 0, 0); }

// File size and modification time (seconds since 1970), both cut to 32 bits.
void fileFacts(const char* path, uint32_t* size, uint32_t* time) {
    *size = *time = 0;
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return;
    *size = data.nFileSizeLow;
    uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                     data.ftLastWriteTime.dwLowDateTime;
    const uint64_t epoch = 116444736000000000ull;
    *time = ticks > epoch ? static_cast<uint32_t>((ticks - epoch) / 10000000ull) : 0u;
}

// The colour of source pixel (x, y) as blue, green, red.
void sourcePixel(const uint8_t* bits, int stride, int bpp, const uint8_t* table, int entries, int x, int y,
                 uint8_t out[3]) {
    const uint8_t* row = bits + static_cast<std::size_t>(y) * stride;
    int index = -1;
    switch (bpp) {
    case 24:
        std::memcpy(out, row + x * 3, 3);
        return;
    case 16: {
        uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
        out[0] = static_cast<uint8_t>((v & 0x1F) << 3);
        out[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
        out[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
        return;
    }
    case 8: index = row[x]; break;
    case 4: index = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4); break;
    case 1: index = (row[x / 8] >> (7 - (x & 7))) & 1; break;
    default: break;
    }
    out[0] = out[1] = out[2] = 0;
    if (index >= 0 && index < entries)
        std::memcpy(out, table + index * 4, 3);
}

bool isAlbumNameChar(unsigned char c) { return c >= 0x20 && c != 0x7F && !IsInvalidFileNameChar(c); }

// The album's folder in the album working folder: strictly inside it, never a link.
std::string albumTempFolder(const char* name) {
    char root[MAX_PATH] = "";
    if (!IsValidAlbumName(name) || !GetAlbumsTempFolder(root) || !root[0])
        return "";
    return std::string(root) + "\\" + name;
}

}  // namespace

int IsValidAlbumName(const char* name) {
    if (!name || !name[0])
        return 0;
    const int length = lstrlenA(name);
    if (length > GetMaxAlbumNameLength())
        return 0;
    bool dotsOnly = true;
    for (const char* p = name; *p; ++p) {
        if (!isAlbumNameChar(static_cast<unsigned char>(*p)))
            return 0;
        dotsOnly = dotsOnly && *p == '.';
    }
    return dotsOnly ? 0 : 1;
}

SIZE AlbumThumbnailSize(int width, int height) {
    const int larger = std::max(width, height), smaller = std::min(width, height);
    if (larger <= kAlbumThumbSide)
        return SIZE{width, height};
    const int scaled = std::max(1, (smaller * kAlbumThumbSide + larger / 2) / larger);
    return width >= height ? SIZE{kAlbumThumbSide, scaled} : SIZE{scaled, kAlbumThumbSide};
}

HGLOBAL BuildAlbumItem(HGLOBAL dib, const char* path, const char* caption, int flagA, int flagB, int flagC) {
    if (!dib || !path)
        return nullptr;
    // A path that does not fit its field is never cut into another file's path.
    const std::size_t pathLength = std::strlen(path);
    if (pathLength >= kPathField)
        return nullptr;
    auto* source = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!source)
        return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, source, sizeof h);
    const int sw = h.biWidth, sh = h.biHeight < 0 ? -h.biHeight : h.biHeight, bpp = h.biBitCount;
    const bool known = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24;
    if (sw <= 0 || sh <= 0 || sw > 65535 || sh > 65535 || !known || h.biSize < 40) {
        GlobalUnlock(dib);
        return nullptr;
    }
    // A colour table without a count in the header has the depth's full size.
    int entries = bpp <= 8 ? static_cast<int>(h.biClrUsed ? h.biClrUsed : (1u << bpp)) : 0;
    entries = std::min(entries, 1 << std::min(bpp, 8));
    const uint8_t* table = source + h.biSize;
    const uint8_t* bits = table + (bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bpp)) * 4 : 0);
    const int stride = ((sw * bpp + 31) / 32) * 4;
    const std::size_t need = static_cast<std::size_t>(bits - source) + static_cast<std::size_t>(stride) * sh;
    if (GlobalSize(dib) < need) {
        GlobalUnlock(dib);
        return nullptr;
    }

    const SIZE thumb = AlbumThumbnailSize(sw, sh);
    const int tStride = ((thumb.cx * 24 + 31) / 32) * 4;
    const uint32_t pixelBytes = static_cast<uint32_t>(tStride) * static_cast<uint32_t>(thumb.cy);
    const uint32_t dibSize = 40 + pixelBytes;
    HGLOBAL record = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dibSize + kAlbumRecordExtraBytes);
    auto* r = record ? static_cast<uint8_t*>(GlobalLock(record)) : nullptr;
    if (!r) {
        GlobalFree(record);
        GlobalUnlock(dib);
        return nullptr;
    }
    uint32_t size = 0, time = 0;
    fileFacts(path, &size, &time);
    put32(r, offsetof(AlbumItemRecord, fileSize), size);
    put32(r, offsetof(AlbumItemRecord, modifiedTime), time);
    std::memcpy(r + offsetof(AlbumItemRecord, path), path, pathLength + 1);
    if (caption && caption[0]) {
        // Cut on a whole character so that it always ends inside its field.
        const char* end = caption;
        while (*end) {
            const char* next = CharNextA(end);
            if (static_cast<std::size_t>(next - caption) > kCaptionField - 1)
                break;
            end = next;
        }
        std::memcpy(r + offsetof(AlbumItemRecord, caption), caption, static_cast<std::size_t>(end - caption));
    }
    put16(r, offsetof(AlbumItemRecord, flagA), static_cast<uint16_t>(flagA));
    put16(r, offsetof(AlbumItemRecord, flagB), static_cast<uint16_t>(flagB));
    put16(r, offsetof(AlbumItemRecord, flagC), static_cast<uint16_t>(flagC));
    put16(r, offsetof(AlbumItemRecord, bitCount), static_cast<uint16_t>(bpp));
    put16(r, offsetof(AlbumItemRecord, width), static_cast<uint16_t>(sw));
    put16(r, offsetof(AlbumItemRecord, height), static_cast<uint16_t>(sh));
    put16(r, offsetof(AlbumItemRecord, thumbWidth), static_cast<uint16_t>(thumb.cx));
    put16(r, offsetof(AlbumItemRecord, thumbHeight), static_cast<uint16_t>(thumb.cy));
    put32(r, offsetof(AlbumItemRecord, dibSize), dibSize);
    const std::size_t hdr = offsetof(AlbumItemRecord, header);
    put32(r, hdr + 0, 40);
    put32(r, hdr + 4, static_cast<uint32_t>(thumb.cx));
    put32(r, hdr + 8, static_cast<uint32_t>(thumb.cy));
    put16(r, hdr + 12, 1);
    put16(r, hdr + 14, 24);
    put32(r, hdr + 16, 0);
    put32(r, hdr + 20, pixelBytes);
    put32(r, hdr + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
    put32(r, hdr + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
    uint8_t* out = r + sizeof(AlbumItemRecord);
    for (int y = 0; y < thumb.cy; ++y) {
        const int sy = y * sh / thumb.cy;
        for (int x = 0; x < thumb.cx; ++x)
            sourcePixel(bits, stride, bpp, table, entries, x * sw / thumb.cx, sy,
                        out + static_cast<std::size_t>(y) * tStride + x * 3);
    }
    GlobalUnlock(record);
    GlobalUnlock(dib);
    return record;
}

int PhotoList::BuildAlbumItems() {
    const int count = GetCount();
    const int selected = CountSelected();
    auto add = [&](int n) {
        char path[MAX_PATH] = "";
        GetItemPath(path, n);
        if (!path[0])
            return;
        if (std::strlen(path) >= kPathField) {
            ++g_tooLong;
            return;
        }
        HGLOBAL dib = OrloOpenFile(path, 0, 0);
        if (!dib)
            return;
        if (HGLOBAL record = BuildAlbumItem(dib, path, nullptr, 1, 1, 1)) {
            put32(g_records, static_cast<std::size_t>(g_existing + g_added) * kAlbumRecordRefBytes,
                  FoliosetRecordRef(record));
            ++g_added;
            g_addedItems.push_back(n);
        }
        GlobalFree(dib);
    };
    auto stop = [&] { return g_withProgress && (EscapeKeyState() || IsProgressCancelled()); };
    if (saveAll_) {
        for (int i = 0; i < count; ++i) {
            add(i);
            if (g_withProgress)
                ReportProgress(count ? i * 100 / count : 100);
            if (stop())
                break;
        }
    } else if (viewMode == 1 || viewMode == 5) {
        // The photo view saves the photo it shows.
        if (Item(currentIndex))
            add(currentIndex);
    } else {
        for (int i = 0; i < count; ++i) {
            if (IsSelected(i)) {
                add(i);
                if (g_withProgress)
                    ReportProgress(selected ? g_added * 100 / selected : 100);
            }
            if (stop())
                break;
        }
    }
    if (g_withProgress) {
        ReportProgress(100);
        return IsProgressCancelled() ? 0 : 1;
    }
    return 1;
}

void SaveAlbumWorker(void* context) {
    auto* block = static_cast<ProgressWorkerBlock*>(context);
    SetProgressCancelEvent(block->cancelEvent);
    int result = static_cast<PhotoList*>(block->request)->BuildAlbumItems();
    FinishProgressWorker(block, result);
}

int PhotoList::SaveToAlbumDialog() {
    RunBrowserSkinDialog();
    if (!TrlRunDialog(g_BrowserFrame, kScreenSaveToAlbum))
        return 0;
    saveAll_ = 0;
    if (!g_SaveAlbumName[0]) {
        saveAll_ = 1;
        return 0;
    }
    return SaveAsAlbum(g_SaveAlbumName);
}

int PhotoList::SaveAsAlbum(const char* name) {
    struct RestoreSaveAll {
        int& flag;
        ~RestoreSaveAll() { flag = 1; }
    } restore{saveAll_};
    if (!IsValidAlbumName(name)) {
        message(kStrBadName, 0);
        return 0;
    }
    const int count = saveAll_ ? GetCount()
                               : ((viewMode == 1 || viewMode == 5) ? (Item(currentIndex) ? 1 : 0) : CountSelected());
    char folder[MAX_PATH] = "";
    if (!FoliosetGetAlbumFolder(folder))
        return 0;
    const std::string file = std::string(folder) + "\\" + name + ".fls";
    if (file.size() >= MAX_PATH)
        return 0;

    AlbumFileInfo info = {};
    int isNew = 1;
    g_existing = g_added = g_tooLong = 0;
    g_addedItems.clear();
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES && FoliosetReadAlbum(0, file.c_str(), &info)) {
        g_existing = static_cast<int>(info.count);
        HGLOBAL grown = GlobalReAlloc(info.records, static_cast<SIZE_T>(g_existing + count) * kAlbumRecordRefBytes + 10,
                                      GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!grown) {
            auto* refs = static_cast<uint8_t*>(GlobalLock(info.records));
            for (int i = 0; refs && i < g_existing; ++i) {
                uint32_t ref;
                std::memcpy(&ref, refs + i * kAlbumRecordRefBytes, 4);
                GlobalFree(FoliosetRecordHandle(ref));
            }
            GlobalUnlock(info.records);
            GlobalFree(info.records);
            return 0;
        }
        info.records = grown;
        isNew = 0;
    } else {
        std::memset(&info, 0, sizeof info);
        info.records = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(count) * kAlbumRecordRefBytes + 10);
        if (!info.records)
            return 0;
    }
    g_records = static_cast<uint8_t*>(GlobalLock(info.records));
    if (!g_records) {
        GlobalFree(info.records);
        return 0;
    }
    // The grown part of the table starts empty.
    std::memset(g_records + static_cast<std::size_t>(g_existing) * kAlbumRecordRefBytes, 0,
                static_cast<std::size_t>(count) * kAlbumRecordRefBytes);

    g_withProgress = count > kAlbumProgressThreshold ? 1 : 0;
    if (g_withProgress) {
        g_saveBlock = ProgressWorkerBlock{nullptr, nullptr, nullptr, this};
        RunProgressJob(kScreenProgress, &SaveAlbumWorker, &g_saveBlock);
    } else {
        BuildAlbumItems();
    }
    busy(1);
    const int total = g_existing + g_added;
    int result = 0;
    if (g_added > 0) {
        info.count = static_cast<uint32_t>(total);
        result = FoliosetWriteAlbum(0, file.c_str(), &info);
    }
    for (int i = 0; i < total; ++i) {
        uint32_t ref;
        std::memcpy(&ref, g_records + static_cast<std::size_t>(i) * kAlbumRecordRefBytes, 4);
        if (!ref)
            break;
        GlobalFree(FoliosetRecordHandle(ref));
    }
    GlobalUnlock(info.records);
    GlobalFree(info.records);
    g_records = nullptr;
    const int added = g_added, tooLong = g_tooLong;
    g_existing = g_added = g_tooLong = g_withProgress = 0;

    if (tooLong)
        message(kStrPathsTooLong, tooLong);
    if (result) {
        if (saveAll_)
            g_SavedWholeList = 1;
        MakeTempAlbum(name, isNew, std::min(added, count));
    } else if (!added) {
        message(kStrNothingSaved, 0);
    }
    g_addedItems.clear();
    busy(0);
    return result;
}

int PhotoList::MakeTempAlbum(const char* name, int isNew, int count) {
    char root[MAX_PATH] = "";
    if (!GetAlbumsTempFolder(root) || !root[0])
        return 0;
    if (!PathIsDirectoryA(root) && !CreateDirectoryA(root, nullptr))
        return 0;
    const std::string folder = albumTempFolder(name);
    if (folder.empty() || folder.size() + 1 >= MAX_PATH)
        return 0;
    if (isNew) {
        // A link in the album's place goes as a link; a real folder is emptied, never what a link points at.
        if (LhIsSymbolicLinkA(folder.c_str()))
            DeleteFileA(folder.c_str());
        if (PathIsDirectoryA(folder.c_str()))
            DeleteFolderTree(folder.c_str(), 0);
        else if (!CreateDirectoryA(folder.c_str(), nullptr))
            return 0;
    }
    const std::string withSlash = folder + "\\";
    // Shortcuts to the photos that became records, when this save made them; else the first photos to save.
    std::vector<int> items = g_addedItems;
    if (items.empty())
        for (int i = 0; i < GetCount() && static_cast<int>(items.size()) < count; ++i)
            if (saveAll_ || IsSelected(i))
                items.push_back(i);
    for (int k = 0; k < count && k < static_cast<int>(items.size()); ++k) {
        char path[MAX_PATH] = "";
        GetItemPath(path, items[static_cast<std::size_t>(k)]);
        if (path[0])
            ThePathList().AddShortcut(path, withSlash.c_str(), 0);
    }
    if (isNew || saveAll_) {
        char announced[MAX_PATH];
        lstrcpynA(announced, withSlash.c_str(), MAX_PATH);
        SendMessageA(host_->ActiveScreen(), kMsgOpenFolder, reinterpret_cast<WPARAM>(announced), isNew);
    }
    return 1;
}

}  // namespace browser
