#include "views/ReadAhead.h"

#include "model/PhotoList.h"
#include "orlo/OrloDLL.h"
#include "win32/headless.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace browser {

namespace {

constexpr int kSliceRows = 64;
constexpr int kBandRows = 32;

struct Target {
    HWND window = nullptr;
    RECT dest = {0, 0, 0, 0};
    RECT image = {0, 0, 0, 0};
    RECT visible = {0, 0, 0, 0};
    double scale = 1.0;
    int placeAtOrigin = 0;
};

struct Service {
    HANDLE wake = nullptr;
    HANDLE acknowledge = nullptr;
    HANDLE displayMutex = nullptr;
    CRITICAL_SECTION decodeLock;
    HANDLE thread = nullptr;
    std::atomic<int> running{0};
    std::atomic<int> pause{0};
    std::atomic<int> busy{0};
    std::atomic<int> current{-1};
    std::atomic<int> decoding{-1};
    std::atomic<int> imageReady{0};
    std::atomic<int> cycles{0};
    // Restarts asked for and the last one a finished cycle served.
    std::atomic<int> wanted{0};
    std::atomic<int> served{0};
    // The busy flag's changes, for a pause that waits until the worker let go.
    std::mutex busyMutex;
    std::condition_variable busyChanged;
    // The paint target, copied in and out whole.
    std::mutex targetMutex;
    Target target;
    // Progressive paint of the current decode (worker only).
    int lastPainted = -1;
    int lastRow = -1;
    bool progressive = false;
    Target paintTarget;
};

Service g_service;
ReadAheadObservers g_observers;
thread_local bool t_onWorker = false;

bool isJpegPath(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && (lstrcmpiA(dot, ".jpg") == 0 || lstrcmpiA(dot, ".jpeg") == 0);
}

bool isVlfPath(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && lstrcmpiA(dot, ".vlf") == 0;
}

int drawScaled(HDC dc, HGLOBAL image, int destWidth, int destHeight, int x0, int y0, const RECT* band,
               bool abortable) {
    if (!dc || !image || !band || destWidth <= 0 || destHeight <= 0)
        return 0;
    const int bw = band->right - band->left, bh = band->bottom - band->top;
    if (bw <= 0 || bh <= 0 || x0 < 0 || y0 < 0 || x0 + bw > destWidth || y0 + bh > destHeight)
        return 0;
    const SIZE_T blockSize = GlobalSize(image);
    auto* base = static_cast<uint8_t*>(GlobalLock(image));
    if (!base)
        return 0;
    int result = 0;
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(base);
    const int bits = header->biBitCount;
    const int srcW = header->biWidth;
    const bool bottomUp = header->biHeight > 0;
    const int srcH = bottomUp ? header->biHeight : -header->biHeight;
    const int bpp = bits / 8;
    const int paletteEntries = bits == 8 ? (header->biClrUsed ? static_cast<int>(header->biClrUsed) : 256) : 0;
    const SIZE_T headerBytes = header->biSize + static_cast<SIZE_T>(paletteEntries) * 4;
    const SIZE_T stride = ((static_cast<SIZE_T>(srcW) * bits + 31) / 32) * 4;
    if ((bits == 8 || bits == 24) && srcW > 0 && srcH > 0 && header->biSize >= sizeof(BITMAPINFOHEADER) &&
        paletteEntries <= 256 && headerBytes + stride * srcH <= blockSize) {
        const uint8_t* pixels = base + headerBytes;
        std::vector<int32_t> columns(bw);
        for (int i = 0; i < bw; ++i)
            columns[i] = static_cast<int32_t>(static_cast<int64_t>(x0 + i) * srcW / destWidth) * bpp;
        const SIZE_T sliceStride = ((static_cast<SIZE_T>(bw) * bits + 31) / 32) * 4;
        std::vector<uint8_t> slice(sliceStride * kSliceRows);
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
        auto* sliceHeader = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        *sliceHeader = *header;
        sliceHeader->biSize = sizeof(BITMAPINFOHEADER);
        sliceHeader->biWidth = bw;
        sliceHeader->biCompression = BI_RGB;
        sliceHeader->biSizeImage = 0;
        if (paletteEntries) {
            std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), base + header->biSize, paletteEntries * 4);
            sliceHeader->biClrUsed = paletteEntries;
        }
        result = 1;
        for (int top = 0; top < bh && result; top += kSliceRows) {
            const int rows = std::min(kSliceRows, bh - top);
            for (int r = 0; r < rows; ++r) {
                if (abortable && g_service.pause.load()) {
                    result = 0;
                    break;
                }
                const int64_t d = y0 + top + r;
                const int s = static_cast<int>(d * srcH / destHeight);
                const uint8_t* src = pixels + stride * (bottomUp ? srcH - 1 - s : s);
                uint8_t* out = slice.data() + sliceStride * (rows - 1 - r);  // the slice is bottom-up
                if (bpp == 1) {
                    for (int i = 0; i < bw; ++i)
                        out[i] = src[columns[i]];
                } else {
                    for (int i = 0; i < bw; ++i) {
                        const uint8_t* p = src + columns[i];
                        out[3 * i] = p[0];
                        out[3 * i + 1] = p[1];
                        out[3 * i + 2] = p[2];
                    }
                }
            }
            if (!result)
                break;
            sliceHeader->biHeight = rows;
            SetDIBitsToDevice(dc, band->left, band->top + top, bw, rows, 0, 0, 0, rows, slice.data(),
                              reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
        }
    }
    GlobalUnlock(image);
    return result;
}

// Paints the destination rows of the current decode that came since the last band.
void paintDecodedBand(HGLOBAL dib, int row) {
    Service& s = g_service;
    const Target& t = s.paintTarget;
    const int imageH = t.image.bottom - t.image.top, imageW = t.image.right - t.image.left;
    const int destW = static_cast<int>(imageW * t.scale), destH = static_cast<int>(imageH * t.scale);
    if (destW <= 0 || destH <= 0 || imageH <= 0)
        return;
    const int visibleTop = static_cast<int>(t.visible.top * t.scale);
    const int visibleBottom = std::min(destH, static_cast<int>(t.visible.bottom * t.scale));
    const int x0 = static_cast<int>(t.visible.left * t.scale);
    // Destination rows whose source row is decoded: d * imageH / destH <= row.
    int end = static_cast<int>((static_cast<int64_t>(row + 1) * destH + imageH - 1) / imageH);
    end = std::min(end, visibleBottom);
    const int start = s.lastPainted < 0 ? visibleTop : s.lastPainted;
    if (end <= start)
        return;
    const bool lastOfVisible = end >= visibleBottom || row + 1 >= t.image.bottom;
    if (end - start < kBandRows && !lastOfVisible)
        return;
    RECT dest = t.dest;
    if (!t.placeAtOrigin)
        OffsetRect(&dest, -dest.left, -dest.top);
    const int width = std::min<int>(dest.right - dest.left, destW - x0);
    RECT band = {dest.left, dest.top + (start - visibleTop), dest.left + width, dest.top + (end - visibleTop)};
    band.bottom = std::min(band.bottom, dest.bottom);
    if (band.bottom <= band.top || width <= 0)
        return;
    if (HDC dc = GetDC(t.window)) {
        drawScaled(dc, dib, destW, destH, x0, start, &band, true);
        ReleaseDC(t.window, dc);
    }
    s.lastPainted = start + (band.bottom - band.top);
    if (g_observers.bandPainted)
        g_observers.bandPainted(start, s.lastPainted);
}

int rowCallback(HGLOBAL dib, int row) {
    Service& s = g_service;
    if (s.pause.load())
        return 0;
    if (s.progressive && row >= s.paintTarget.visible.top && row < s.paintTarget.visible.bottom)
        paintDecodedBand(dib, row);
    s.lastRow = row;
    return 1;
}

void setBusy(int value) {
    {
        std::lock_guard<std::mutex> lock(g_service.busyMutex);
        g_service.busy.store(value);
    }
    g_service.busyChanged.notify_all();
}

// Decodes item n into its slot; 1 when no pause came.
int decodeDisplayItem(PhotoList* list, int n) {
    Service& s = g_service;
    // Held until the photo is stored and its window told, so a screenshot waits for it.
    lh::win32::headless::ScreenWork screenWork;
    setBusy(1);
    // Busy is set before the pause is read: a pause either sees the worker busy and
    // waits, or the worker sees the pause here and does nothing.
    if (s.pause.load()) {
        setBusy(0);
        return 0;
    }
    const PhotoListItem* item = list->Item(n);
    if (item && !item->displayImage) {
        const Album* album = item->album;
        const int albumIndex = item->albumIndex;
        s.lastPainted = -1;
        s.lastRow = -1;
        s.decoding.store(n);
        char path[MAX_PATH] = "";
        list->GetItemPath(path, n);
        if (g_observers.decodeStarted)
            g_observers.decodeStarted(n);
        HGLOBAL image = nullptr;
        if (path[0])
            LoadDisplayImage(&image, path);
        bool stored = false;
        if (image) {
            // The item may have gone while it decoded: store only into the same entry.
            HANDLE lock = PhotoList::ItemLock();
            if (lock)
                WaitForSingleObject(lock, INFINITE);
            auto* now = const_cast<PhotoListItem*>(list->Item(n));
            if (now == item && now->album == album && now->albumIndex == albumIndex && !now->displayImage) {
                now->displayImage = image;
                stored = true;
            }
            if (lock)
                ReleaseMutex(lock);
            if (!stored)
                GlobalFree(image);
        }
        s.decoding.store(-1);
        if (g_observers.decodeEnded)
            g_observers.decodeEnded(n, stored ? 1 : 0);
        HWND window = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.targetMutex);
            window = s.target.window;
        }
        if (stored && !s.pause.load() && window && n == s.current.load()) {
            s.imageReady.store(1);
            // The window's thread repaints: a post wakes its message loop, which an
            // invalidation from this thread need not do.
            PostMessageA(window, kMsgReadAheadImageReady, static_cast<WPARAM>(n), 0);
        }
    }
    const int answer = s.pause.load() ? 0 : 1;
    setBusy(0);
    return answer;
}

DWORD WINAPI workerProc(LPVOID) {
    Service& s = g_service;
    t_onWorker = true;
    for (;;) {
        WaitForSingleObject(s.wake, INFINITE);
        if (!s.running.load())
            break;
        const int serving = s.wanted.load();
        PhotoList* list = ThePhotoList();
        const int count = list ? list->GetCount() : 0;
        const int current = s.current.load();
        if (count > 0 && current >= 0 && current < count && !s.pause.load()) {
            if (decodeDisplayItem(list, current) && s.running.load()) {
                if (!s.pause.load() && current < count - 1)
                    decodeDisplayItem(list, current + 1);
                if (!s.pause.load() && current >= 1)
                    decodeDisplayItem(list, current - 1);
            }
        }
        s.cycles.fetch_add(1);
        s.served.store(serving);
        SetEvent(s.acknowledge);
    }
    return 0;
}

}  // namespace

int DrawScaled(HDC dc, HGLOBAL image, int destWidth, int destHeight, int x0, int y0, const RECT* band) {
    return drawScaled(dc, image, destWidth, destHeight, x0, y0, band, false);
}

void StartReadAhead() {
    Service& s = g_service;
    if (s.running.load())
        return;
    s.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    s.running.store(1);
    s.pause.store(0);
    s.acknowledge = CreateEventA(nullptr, FALSE, FALSE, "ReadAndPaintPauseEvent");
    s.displayMutex = CreateMutexA(nullptr, FALSE, "LH5_BROWSER_DISPLAYMUTEX");
    InitializeCriticalSection(&s.decodeLock);
    s.current.store(-1);
    s.thread = CreateThread(nullptr, 0, workerProc, nullptr, 0, nullptr);
    if (!s.thread)
        s.running.store(0);
}

void StopReadAhead() {
    Service& s = g_service;
    if (!s.wake)
        return;
    s.running.store(0);
    PauseReadAhead();
    SetEvent(s.wake);
    // The worker is joined before anything it uses is closed.
    if (s.thread) {
        WaitForSingleObject(s.thread, INFINITE);
        CloseHandle(s.thread);
        s.thread = nullptr;
    }
    CloseHandle(s.wake);
    CloseHandle(s.acknowledge);
    CloseHandle(s.displayMutex);
    DeleteCriticalSection(&s.decodeLock);
    s.wake = s.acknowledge = s.displayMutex = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.targetMutex);
        s.target = Target{};
    }
    s.current.store(-1);
    s.imageReady.store(0);
}

void PauseReadAhead() {
    Service& s = g_service;
    s.pause.store(1);
    // Until the worker let go: whoever pauses frees or changes what it works on next.
    std::unique_lock<std::mutex> lock(s.busyMutex);
    s.busyChanged.wait(lock, [&] { return s.busy.load() == 0; });
}

void RestartReadAhead() {
    Service& s = g_service;
    if (!s.running.load())
        return;
    PauseReadAhead();
    s.pause.store(0);
    s.wanted.fetch_add(1);
    SetEvent(s.wake);
}

int IsReadAheadIdle() {
    Service& s = g_service;
    return !s.running.load() || (s.busy.load() == 0 && s.served.load() == s.wanted.load());
}

int IsReadAheadRunning() { return g_service.running.load(); }

void SetReadAheadTarget(int index, HWND window, const RECT* dest, const RECT* image, const RECT* visible,
                        double scale, int placeAtOrigin) {
    Service& s = g_service;
    {
        std::lock_guard<std::mutex> lock(s.targetMutex);
        s.target.window = window;
        s.target.dest = dest ? *dest : RECT{0, 0, 0, 0};
        s.target.image = image ? *image : RECT{0, 0, 0, 0};
        s.target.visible = visible ? *visible : RECT{0, 0, 0, 0};
        s.target.scale = scale;
        s.target.placeAtOrigin = placeAtOrigin;
    }
    s.current.store(index);
}

int LoadDisplayImage(HGLOBAL* out, const char* path) {
    Service& s = g_service;
    if (!out || !path || !s.running.load())
        return 0;
    EnterCriticalSection(&s.decodeLock);
    if (*out) {
        LeaveCriticalSection(&s.decodeLock);
        return 0;
    }
    HGLOBAL image = nullptr;
    if (isJpegPath(path)) {
        const bool current = t_onWorker && s.decoding.load() == s.current.load();
        s.progressive = false;
        if (current) {
            std::lock_guard<std::mutex> lock(s.targetMutex);
            s.paintTarget = s.target;
            s.progressive = s.paintTarget.window != nullptr && s.paintTarget.scale > 0;
            WaitForSingleObject(s.displayMutex, INFINITE);
        }
        image = OrloLoadJpgFileThumbnailEx(path, 0, 0, rowCallback, 0);
        // A decode a pause cut short is not kept.
        if (image && t_onWorker && s.pause.load()) {
            GlobalFree(image);
            image = nullptr;
        }
        if (current)
            ReleaseMutex(s.displayMutex);
        s.progressive = false;
    } else if (isVlfPath(path)) {
        if (HGLOBAL layered = OrloLoadVlfFileAsImage(path)) {
            image = OrloImageFlatten(layered, 0xFFFFFF);
            OrloImageDelete(layered);
        }
    } else {
        image = OrloOpenFile(path, 0, 0);
    }
    if (image)
        *out = image;
    LeaveCriticalSection(&s.decodeLock);
    return image ? 1 : 0;
}

int DrawScaledLocked(HDC dc, HGLOBAL image, int destWidth, int destHeight, int x0, int y0, const RECT* band) {
    Service& s = g_service;
    if (s.displayMutex)
        WaitForSingleObject(s.displayMutex, INFINITE);
    const int result = drawScaled(dc, image, destWidth, destHeight, x0, y0, band, false);
    if (s.displayMutex)
        ReleaseMutex(s.displayMutex);
    return result;
}

int TakeReadAheadImageReady() { return g_service.imageReady.exchange(0); }

ReadAheadObservers& TheReadAheadObservers() { return g_observers; }

int ReadAheadCycles() { return g_service.cycles.load(); }

}  // namespace browser
