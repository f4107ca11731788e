/*
 * One worker thread decodes the shown photo, then its next and previous neighbours, into the
 * display image slots of the photo list, and draws each ahead into a bitmap of the window's device
 * so that painting can be a plain copy. SetReadAheadTarget says what is shown and where, and
 * RestartReadAhead wakes the worker to serve it. While the shown JPEG decodes, its rows are
 * painted straight into the window as they come. Code that frees or changes list items calls
 * PauseReadAhead first, which waits until the worker has let go; the pause then lasts until the
 * next restart.
 */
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

// Rows go to the device in slices of this height, so the work buffer stays small however tall the
// band is.
constexpr int kSliceRows = 64;
// Fewer new destination rows than this wait for the next callback, unless they finish the visible
// part.
constexpr int kBandRows = 32;

// The rectangles `image` and `visible` are in source pixels and `dest` in window pixels; `scale`
// turns the first into the second.
struct Target {
    HWND window = nullptr;
    RECT dest = {0, 0, 0, 0};
    RECT image = {0, 0, 0, 0};
    RECT visible = {0, 0, 0, 0};
    double scale = 1.0;
    // Zero makes shownOf move `dest` to the window's origin; any other value leaves `dest` where
    // it is.
    int placeAtOrigin = 0;
};

struct Service {
    // Resets itself when the worker wakes, so several restarts in quick succession may be served
    // by one cycle; `wanted` and `served` keep the count right.
    HANDLE wake = nullptr;
    HANDLE acknowledge = nullptr;
    HANDLE displayMutex = nullptr;
    // One decode at a time: it also guards `progressive` and `paintTarget`, which LoadDisplayImage
    // sets for the row callback.
    CRITICAL_SECTION decodeLock;
    HANDLE thread = nullptr;
    std::atomic<int> running{0};
    std::atomic<int> pause{0};
    std::atomic<int> busy{0};
    std::atomic<int> current{-1};
    // Equal to `current` only while the shown photo itself decodes, which is what allows painting
    // during the decode.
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
    // A copy of `target` taken when the decode starts, so the row callback needs no lock and sees
    // one placement from the first band to the last.
    Target paintTarget;
    // Display images handed over to be freed on the worker.
    std::mutex freeMutex;
    std::vector<HGLOBAL> toFree;
};

// A photo drawn in advance where the view will show it.
struct Fitted {
    // Serves as a key and is not owned. The size is kept with it because a freed handle's value
    // can come back for another block.
    HGLOBAL source = nullptr;
    SIZE_T sourceSize = 0;
    FitPlacement at;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ before = nullptr;
};
constexpr size_t kMaxFitted = 3;  // the shown photo and its two neighbours

struct FittedStore {
    std::mutex mutex;
    std::vector<Fitted> pictures;  // oldest first
    FitRule rule;
    HWND window = nullptr;
};

Service g_service;
FittedStore g_fitted;
ReadAheadObservers g_observers;
// LoadDisplayImage may run on other threads too; painting while decoding and dropping a paused
// result are for the worker alone.
thread_local bool t_onWorker = false;

bool isJpegPath(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && (lstrcmpiA(dot, ".jpg") == 0 || lstrcmpiA(dot, ".jpeg") == 0);
}

bool isVlfPath(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && lstrcmpiA(dot, ".vlf") == 0;
}

// Nearest-pixel scaling of an 8 or 24 bit DIB. `band` is the rectangle to fill in `dc`, and x0, y0
// is its top left corner inside the photo scaled to destWidth x destHeight. Answers 0 for a band
// that reaches outside the scaled photo, for another format and, when abortable, for a pause;
// slices already sent then stay on the device.
int drawScaled(HDC dc, HGLOBAL image, int destWidth, int destHeight, int x0, int y0, const RECT* band,
               bool abortable) {
    if (!dc || !image || !band || destWidth <= 0 || destHeight <= 0)
        return 0;
    const int bw = band->right - band->left, bh = band->bottom - band->top;
    // With the band inside the scaled photo, the source columns and rows worked out below can't
    // leave the source picture.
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
    // DIB rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    const SIZE_T stride = ((static_cast<SIZE_T>(srcW) * bits + 31) / 32) * 4;
    // The header's sizes are checked against the block's real size before a pixel is read, so a
    // short block draws nothing.
    if ((bits == 8 || bits == 24) && srcW > 0 && srcH > 0 && header->biSize >= sizeof(BITMAPINFOHEADER) &&
        paletteEntries <= 256 && headerBytes + stride * srcH <= blockSize) {
        const uint8_t* pixels = base + headerBytes;
        std::vector<int32_t> columns(bw);
        // Byte offsets of the source columns, worked out once for all rows. With srcW 4000,
        // destWidth 1000 and x0 100, the first column is 100 * 4000 / 1000 = 400, at byte 1200 for
        // 24 bits.
        for (int i = 0; i < bw; ++i)
            columns[i] = static_cast<int32_t>(static_cast<int64_t>(x0 + i) * srcW / destWidth) * bpp;
        const SIZE_T sliceStride = ((static_cast<SIZE_T>(bw) * bits + 31) / 32) * 4;
        std::vector<uint8_t> slice(sliceStride * kSliceRows);
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
        auto* sliceHeader = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        *sliceHeader = *header;
        // The source header may be a longer kind. The slice keeps just the basic fields, with the
        // palette directly behind them where GDI looks for it.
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
                // Asked for every row, so that PauseReadAhead doesn't have to wait for a whole
                // picture.
                if (abortable && g_service.pause.load()) {
                    result = 0;
                    break;
                }
                const int64_t d = y0 + top + r;
                const int s = static_cast<int>(d * srcH / destHeight);
                // A bottom-up DIB stores its top row last, so source row 0 is found at srcH - 1.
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
            // The last slice may be shorter. It fills the start of the buffer, and the positive
            // height marks it as bottom-up.
            sliceHeader->biHeight = rows;
            SetDIBitsToDevice(dc, band->left, band->top + top, bw, rows, 0, 0, 0, rows, slice.data(),
                              reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
        }
    }
    GlobalUnlock(image);
    return result;
}

// Where the paint target shows the photo: its scaled size, the visible rows and
// first column of it, and the window's rectangle they fill.
struct Shown {
    int destW = 0, destH = 0;
    int visibleTop = 0, visibleBottom = 0, x0 = 0;
    RECT dest = {0, 0, 0, 0};
    int width = 0;
};

// Turns the source rectangles into scaled pixels. A 4000 x 3000 photo at scale 0.25 becomes 1000 x
// 750, and visible rows 400 to 2400 become 100 to 600. False when the photo would scale to
// nothing.
bool shownOf(const Target& t, Shown* out) {
    const int imageH = t.image.bottom - t.image.top, imageW = t.image.right - t.image.left;
    Shown v;
    v.destW = static_cast<int>(imageW * t.scale);
    v.destH = static_cast<int>(imageH * t.scale);
    if (v.destW <= 0 || v.destH <= 0 || imageH <= 0)
        return false;
    v.visibleTop = static_cast<int>(t.visible.top * t.scale);
    v.visibleBottom = std::min(v.destH, static_cast<int>(t.visible.bottom * t.scale));
    v.x0 = static_cast<int>(t.visible.left * t.scale);
    v.dest = t.dest;
    if (!t.placeAtOrigin)
        OffsetRect(&v.dest, -v.dest.left, -v.dest.top);
    // Ends at the right edge of `dest` or of the scaled photo, whichever comes first, so
    // drawScaled doesn't refuse the band.
    v.width = std::min<int>(v.dest.right - v.dest.left, v.destW - v.x0);
    *out = v;
    return true;
}

// The window's rectangle of destination rows start..end, cut to the target; empty when none.
RECT bandOf(const Shown& v, int start, int end) {
    // Destination rows count from the top of the scaled photo, window rows from `dest`. With
    // visibleTop 100 and dest.top 20, rows 132 to 164 land at 52 to 84.
    RECT band = {v.dest.left, v.dest.top + (start - v.visibleTop), v.dest.left + v.width,
                 v.dest.top + (end - v.visibleTop)};
    band.bottom = std::min(band.bottom, v.dest.bottom);
    if (band.bottom <= band.top || v.width <= 0)
        SetRectEmpty(&band);
    return band;
}

// Paints the destination rows of the current decode that came since the last band.
void paintDecodedBand(HGLOBAL dib, int row) {
    Service& s = g_service;
    const Target& t = s.paintTarget;
    Shown v;
    if (!shownOf(t, &v))
        return;
    const int imageH = t.image.bottom - t.image.top;
    // Destination rows whose source row is decoded: d * imageH / destH <= row.
    int end = static_cast<int>((static_cast<int64_t>(row + 1) * v.destH + imageH - 1) / imageH);
    // With 3000 source rows shown as 750, decoded row 127 gives (128 * 750 + 2999) / 3000 = 32.
    // Destination row 31 reads source row 124, which is there; row 32 would need row 128, which
    // isn't yet.
    end = std::min(end, v.visibleBottom);
    const int start = s.lastPainted < 0 ? v.visibleTop : s.lastPainted;
    if (end <= start)
        return;
    // No later callback will add to the visible part, so what is left is painted even when it is
    // less than a full band.
    const bool lastOfVisible = end >= v.visibleBottom || row + 1 >= t.image.bottom;
    if (end - start < kBandRows && !lastOfVisible)
        return;
    const RECT band = bandOf(v, start, end);
    if (IsRectEmpty(&band))
        return;
    if (HDC dc = GetDC(t.window)) {
        drawScaled(dc, dib, v.destW, v.destH, v.x0, start, &band, true);
        ReleaseDC(t.window, dc);
    }
    // bandOf may have cut the band at the bottom of `dest`, so its real height is carried on
    // instead of `end`.
    s.lastPainted = start + (band.bottom - band.top);
    if (g_observers.bandPainted)
        g_observers.bandPainted(start, s.lastPainted);
}

// Decodes the current photo at an eighth of its size (the decoder scales while it
// decodes, which costs a fraction of the whole decode) and paints it where the
// visible part goes, before the full rows come. Only for photos shown at under half size.
void paintPreview(const char* path) {
    Service& s = g_service;
    const Target& t = s.paintTarget;
    const int imageW = t.image.right - t.image.left, imageH = t.image.bottom - t.image.top;
    Shown v;
    if (!shownOf(t, &v) || v.destW * 2 > imageW || v.destH * 2 > imageH || imageW < 16 || imageH < 16)
        return;
    const RECT band = bandOf(v, v.visibleTop, v.visibleBottom);
    if (IsRectEmpty(&band))
        return;
    HGLOBAL preview = OrloLoadJpgFileThumbnail(path, imageW / 8, imageH / 8);
    if (!preview)
        return;
    bool painted = false;
    // The small decode has no row callback, so a pause that came during it is first noticed here.
    if (!s.pause.load())
        if (HDC dc = GetDC(t.window)) {
            // Stretched to the same scaled size as the full photo, so the bands that follow land
            // exactly over it.
            painted = drawScaled(dc, preview, v.destW, v.destH, v.x0, v.visibleTop, &band, true) != 0;
            ReleaseDC(t.window, dc);
        }
    GlobalFree(preview);
    if (painted && g_observers.previewPainted)
        g_observers.previewPainted(v.visibleTop, v.visibleTop + (band.bottom - band.top));
}

// Called by the decoder for its rows. Answering 0 on a pause is how a running decode is cut short.
int rowCallback(HGLOBAL dib, int row) {
    Service& s = g_service;
    if (s.pause.load())
        return 0;
    if (s.progressive && row >= s.paintTarget.visible.top && row < s.paintTarget.visible.bottom)
        paintDecodedBand(dib, row);
    s.lastRow = row;
    return 1;
}

// The bitmap has to leave the DC before it can be deleted. Without a bitmap nothing was selected,
// so just the DC goes. The fields are cleared at the end, so a second call does nothing.
void freeFitted(Fitted& f) {
    if (f.dc) {
        if (f.bitmap) {
            SelectObject(f.dc, f.before);
            DeleteObject(f.bitmap);
        }
        DeleteDC(f.dc);
    }
    f = Fitted{};
}

// Drops under the store's lock the pictures `drop` picks.
template <typename Pick>
void dropFitted(Pick drop) {
    // The mutex isn't recursive: `drop` must not call a function that locks the store.
    std::lock_guard<std::mutex> lock(g_fitted.mutex);
    auto& all = g_fitted.pictures;
    for (auto it = all.begin(); it != all.end();) {
        if (drop(*it)) {
            freeFitted(*it);
            it = all.erase(it);
        } else {
            ++it;
        }
    }
}

bool samePlacement(const FitPlacement& a, const FitPlacement& b) {
    return a.destWidth == b.destWidth && a.destHeight == b.destHeight && a.x0 == b.x0 && a.y0 == b.y0 &&
           a.width == b.width && a.height == b.height;
}

// Draws `image` where the fit rule places it into a bitmap of the target window's
// device and keeps it (worker only; a pause drops the half-drawn picture).
void fitInAdvance(HGLOBAL image) {
    // Rule and window are copied out so that the rule runs, and the picture is drawn, without
    // holding the lock a painting thread needs.
    FitRule rule;
    HWND window = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_fitted.mutex);
        rule = g_fitted.rule;
        window = g_fitted.window;
    }
    int w = 0, h = 0;
    if (!rule || !window || !image || !OrloDibGetSize(image, &w, &h) || w <= 0 || h <= 0)
        return;
    FitPlacement at;
    if (!rule(w, h, &at) || at.width <= 0 || at.height <= 0)
        return;
    const SIZE_T size = GlobalSize(image);
    {
        // Each restart passes the photos around the shown one again; a picture that still fits is
        // left as it is.
        std::lock_guard<std::mutex> lock(g_fitted.mutex);
        for (const Fitted& f : g_fitted.pictures)
            if (f.source == image && f.sourceSize == size && samePlacement(f.at, at))
                return;
    }
    Fitted made;
    made.source = image;
    made.sourceSize = size;
    made.at = at;
    if (HDC windowDC = GetDC(window)) {
        made.dc = CreateCompatibleDC(windowDC);
        made.bitmap = made.dc ? CreateCompatibleBitmap(windowDC, at.width, at.height) : nullptr;
        ReleaseDC(window, windowDC);
    }
    if (!made.bitmap) {
        freeFitted(made);
        return;
    }
    made.before = SelectObject(made.dc, made.bitmap);
    const RECT band = {0, 0, at.width, at.height};
    if (!drawScaled(made.dc, image, at.destWidth, at.destHeight, at.x0, at.y0, &band, true)) {
        freeFitted(made);
        return;
    }
    std::lock_guard<std::mutex> lock(g_fitted.mutex);
    auto& all = g_fitted.pictures;
    for (auto it = all.begin(); it != all.end();) {
        // An older picture of the same image, made for another placement such as a former window
        // size, is replaced.
        if (it->source == image) {
            freeFitted(*it);
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    // Makes room for one more by dropping from the front, where the oldest stands.
    while (all.size() >= kMaxFitted) {
        freeFitted(all.front());
        all.erase(all.begin());
    }
    // The store owns the DC and bitmap from here on. Fitted has no destructor, so `made` going out
    // of scope frees nothing.
    all.push_back(made);
}

// The flag changes under the mutex, so a waiting PauseReadAhead can't miss the notice between
// testing the flag and going to sleep.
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
    // Already decoded, but its picture may be missing or made for another placement.
    if (item && item->displayImage)
        fitInAdvance(item->displayImage);
    if (item && !item->displayImage) {
        // Remembered because the same list entry may stand for another photo by the time the
        // decode ends.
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
            // The entry's address alone doesn't prove it is the same photo, so album and index are
            // compared too. A slot filled meanwhile keeps its image, and the one decoded here is
            // freed.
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
        // Usable without the item lock: whoever frees the image pauses first, and that waits for
        // the busy flag this function still holds.
        if (stored && !s.pause.load())
            fitInAdvance(image);
        if (g_observers.decodeEnded)
            g_observers.decodeEnded(n, stored ? 1 : 0);
        HWND window = nullptr;
        {
            std::lock_guard<std::mutex> lock(s.targetMutex);
            window = s.target.window;
        }
        // Neighbours are stored silently, and so is a photo that stopped being the current one
        // while it decoded.
        if (stored && !s.pause.load() && window && n == s.current.load()) {
            s.imageReady.store(1);
            // The window's thread repaints: a post wakes its message loop, which an
            // invalidation from this thread need not do.
            PostMessageA(window, kMsgReadAheadImageReady, static_cast<WPARAM>(n), 0);
        }
    }
    // An answer of 0 makes the worker skip the neighbours for this cycle.
    const int answer = s.pause.load() ? 0 : 1;
    setBusy(0);
    return answer;
}

void freeHandedOver() {
    std::vector<HGLOBAL> blocks;
    {
        // The list is swapped out so the blocks are freed without keeping HandOverDisplayImages
        // waiting on the lock.
        std::lock_guard<std::mutex> lock(g_service.freeMutex);
        blocks.swap(g_service.toFree);
    }
    for (HGLOBAL block : blocks)
        GlobalFree(block);
}

// One turn per wake: free the handed-over blocks, decode the shown photo, then the next, then the
// previous. At index 0 of 10 that is 0 and 1.
DWORD WINAPI workerProc(LPVOID) {
    Service& s = g_service;
    t_onWorker = true;
    for (;;) {
        WaitForSingleObject(s.wake, INFINITE);
        freeHandedOver();
        if (!s.running.load())
            break;
        // Read before the work starts. If it is 5 here and a restart makes it 6 meanwhile, this
        // cycle reports 5, and IsReadAheadIdle keeps answering 0 until the next cycle is through.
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
    // Not abortable: painting by a caller has to finish even while the worker is paused.
    return drawScaled(dc, image, destWidth, destHeight, x0, y0, band, false);
}

void StartReadAhead() {
    Service& s = g_service;
    if (s.running.load())
        return;
    s.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Set before the thread exists, since the worker leaves its loop when it wakes and finds 0.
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
    // The order matters: `running` is cleared first, the pause then cuts a decode short, and the
    // wake lets a sleeping worker see the cleared flag and leave.
    s.running.store(0);
    PauseReadAhead();
    SetEvent(s.wake);
    // The worker is joined before anything it uses is closed.
    if (s.thread) {
        WaitForSingleObject(s.thread, INFINITE);
        CloseHandle(s.thread);
        s.thread = nullptr;
    }
    // Takes blocks handed over after the worker last emptied the list.
    freeHandedOver();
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
    // A count of 0 keeps nothing, so all pictures drawn ahead are freed.
    KeepFittedPictures(nullptr, 0);
}

void PauseReadAhead() {
    Service& s = g_service;
    // The pause stays set after the return, until RestartReadAhead or StartReadAhead clears it.
    // Don't call this on the worker during a decode, for instance from an observer: it would wait
    // for its own busy flag. Don't call it holding the item lock either, as the worker may need
    // that lock to finish.
    s.pause.store(1);
    // Until the worker let go: whoever pauses frees or changes what it works on next.
    std::unique_lock<std::mutex> lock(s.busyMutex);
    s.busyChanged.wait(lock, [&] { return s.busy.load() == 0; });
}

void RestartReadAhead() {
    Service& s = g_service;
    if (!s.running.load())
        return;
    // Cuts off work for the former photo, so the new one doesn't have to wait behind it.
    PauseReadAhead();
    s.pause.store(0);
    // Raised before the wake, so the cycle this starts counts the request as served.
    s.wanted.fetch_add(1);
    SetEvent(s.wake);
}

int IsReadAheadIdle() {
    Service& s = g_service;
    // The busy flag alone isn't enough: it is also 0 between a wake and the first decode, and
    // between two photos of one cycle.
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
    // Stored after the target, so a worker that reads the new index finds its placement ready.
    // This doesn't wake the worker; RestartReadAhead does.
    s.current.store(index);
}

int LoadDisplayImage(HGLOBAL* out, const char* path) {
    Service& s = g_service;
    if (!out || !path || !s.running.load())
        return 0;
    EnterCriticalSection(&s.decodeLock);
    // Tested under the lock: of two threads loading into the same slot, the second finds it filled
    // and answers 0.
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
            // Held until the decode ends, so DrawScaledLocked on another thread waits for it.
            WaitForSingleObject(s.displayMutex, INFINITE);
        }
        if (s.progressive)
            paintPreview(path);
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
        // The layered image is flattened onto white and then released; the flat copy is what the
        // caller receives.
        if (HGLOBAL layered = OrloLoadVlfFileAsImage(path)) {
            image = OrloImageFlatten(layered, 0xFFFFFF);
            OrloImageDelete(layered);
        }
    } else {
        image = OrloOpenFile(path, 0, 0);
    }
    if (image) {
        // A new block may sit where a freed one was: nothing kept for that one may show for it.
        ForgetFittedPicture(image);
        *out = image;
    }
    LeaveCriticalSection(&s.decodeLock);
    return image ? 1 : 0;
}

// For painting that must not run during the worker's decode of the shown JPEG. Before the service
// is started there is no mutex, and it draws directly.
int DrawScaledLocked(HDC dc, HGLOBAL image, int destWidth, int destHeight, int x0, int y0, const RECT* band) {
    Service& s = g_service;
    if (s.displayMutex)
        WaitForSingleObject(s.displayMutex, INFINITE);
    const int result = drawScaled(dc, image, destWidth, destHeight, x0, y0, band, false);
    if (s.displayMutex)
        ReleaseMutex(s.displayMutex);
    return result;
}

// Reads and clears in one step, so a finished photo is reported to one caller once.
int TakeReadAheadImageReady() { return g_service.imageReady.exchange(0); }

void SetReadAheadFitRule(FitRule rule, HWND window) {
    // Pictures made under the former rule stay; DrawFittedPicture passes over them because their
    // placement no longer matches.
    std::lock_guard<std::mutex> lock(g_fitted.mutex);
    g_fitted.rule = std::move(rule);
    g_fitted.window = window;
}

int DrawFittedPicture(HDC dc, HGLOBAL image, int destWidth, int destHeight, int x0, int y0, const RECT* band) {
    if (!dc || !image || !band)
        return 0;
    // The band's size is part of the match: a picture made for 800 x 600 isn't used to repaint an
    // 800 x 100 strip, and the answer is 0, so the caller draws it itself.
    const FitPlacement at = {destWidth, destHeight, x0, y0, band->right - band->left, band->bottom - band->top};
    const SIZE_T size = GlobalSize(image);
    std::lock_guard<std::mutex> lock(g_fitted.mutex);
    for (const Fitted& f : g_fitted.pictures) {
        if (f.source != image || f.sourceSize != size || !samePlacement(f.at, at))
            continue;
        // Copied under the store's lock, so the worker can't free the bitmap in the middle.
        if (!BitBlt(dc, band->left, band->top, at.width, at.height, f.dc, 0, 0, SRCCOPY))
            return 0;
        // Runs with the store locked: an observer that calls FittedPictureCount here would block
        // itself.
        if (g_observers.fittedPictureShown)
            g_observers.fittedPictureShown();
        return 1;
    }
    return 0;
}

void KeepFittedPictures(const HGLOBAL* images, int count) {
    dropFitted([&](const Fitted& f) {
        for (int i = 0; i < count; ++i)
            if (images[i] && images[i] == f.source)
                return false;
        return true;
    });
}

void ForgetFittedPicture(HGLOBAL image) {
    dropFitted([&](const Fitted& f) { return f.source == image; });
}

void HandOverDisplayImages(PhotoList* list, int next) {
    Service& s = g_service;
    if (!list || !s.running.load())
        return;
    // The worker lets go of the items first, as for any change of them.
    PauseReadAhead();
    const int shown = list->photoViewIndex;
    // Taken after the pause, not before: a busy worker may be waiting for this very lock to store
    // its photo, and the pause would then never end.
    HANDLE lock = PhotoList::ItemLock();
    if (lock)
        WaitForSingleObject(lock, INFINITE);
    // Images are held only around the shown photo.
    for (int i = shown - 2; i <= shown + 2; ++i) {
        // Keeps the photos around the next one. Going from 10 to 11, entries 8 to 12 are looked
        // at, 10 to 12 stay, and 8 and 9 are handed over.
        if (i >= next - 1 && i <= next + 1)
            continue;
        auto* item = const_cast<PhotoListItem*>(list->Item(i));
        if (!item || !item->displayImage || i == list->rotatedImageIndex)
            continue;
        // The picture drawn ahead goes first, so it can't be shown for a later image that gets the
        // same handle.
        ForgetFittedPicture(item->displayImage);
        std::lock_guard<std::mutex> guard(s.freeMutex);
        // Freeing is left to the worker's next wake, or to StopReadAhead; the slot is emptied at
        // once under the item lock, so the block has one owner.
        s.toFree.push_back(item->displayImage);
        item->displayImage = nullptr;
    }
    if (lock)
        ReleaseMutex(lock);
}

int FittedPictureCount() {
    std::lock_guard<std::mutex> lock(g_fitted.mutex);
    return static_cast<int>(g_fitted.pictures.size());
}

ReadAheadObservers& TheReadAheadObservers() { return g_observers; }

int ReadAheadCycles() { return g_service.cycles.load(); }

}  // namespace browser
