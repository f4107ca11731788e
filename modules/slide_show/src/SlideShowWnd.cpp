/*
 * Runs the full-screen player window: a paint draws one slide, then starts a timer, and the timer
 * invalidates the window to cause the next paint. DrawNextSlide loads a photo, shrinks it to the
 * screen, puts it in a memory bitmap and lets RunTransition bring it up, or hands over to the
 * album drawing. Position and pass count live in the shared PlayerState, photos and options in the
 * session. Every way out goes through WM_CLOSE, then WM_DESTROY, where the session deletes this
 * object, so nothing may use its members after that.
 */
#include "slide_show/SlideShowWnd.h"

#include "slide_show/AlbumShow.h"
#include "slide_show/SlideShowSession.h"
#include "slide_show/Transitions.h"

#include "util/ImageUtils.h"
#include "orlo/OrloDLL.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Wraps a member function as the plain function pointer that the map stores. The cast holds
// because this map belongs to SlideShowWnd.
template <LRESULT (SlideShowWnd::*Handler)(WPARAM, LPARAM)>
LRESULT call(UserWnd* self, WPARAM w, LPARAM l) {
    return (static_cast<SlideShowWnd*>(self)->*Handler)(w, l);
}

const MessageMapEntry kEntries[] = {
    {kMapHandler, 0, nullptr},
    {kMapHandler, WM_SYSCOMMAND, call<&SlideShowWnd::OnSysCommand>},
    {kMapHandler, WM_TIMER, call<&SlideShowWnd::OnTimer>},
    {kMapHandler, WM_KEYDOWN, call<&SlideShowWnd::OnKeyDown>},
    {kMapHandler, WM_LBUTTONDOWN, call<&SlideShowWnd::OnLButtonDown>},
    {kMapHandler, MM_MCINOTIFY, call<&SlideShowWnd::OnMciNotify>},
    {kMapHandler, WM_ACTIVATE, call<&SlideShowWnd::OnActivate>},
    {kMapHandler, WM_CLOSE, call<&SlideShowWnd::OnClose>},
    {kMapHandler, WM_DESTROY, call<&SlideShowWnd::OnDestroy>},
    {kMapEnd, 0, nullptr},
};

// Critical errors (an unready drive) fail without a system dialog meanwhile.
struct QuietErrors {
    UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
    ~QuietErrors() { SetErrorMode(old); }
};

void freeDib(HGLOBAL& dib) {
    // The handle is set to null as well, so a later call on it frees nothing.
    if (dib)
        GlobalFree(dib);
    dib = nullptr;
}

}  // namespace

const MessageMap SlideShowWnd::messageMap = {&UserWnd::messageMap, kEntries};
const MessageMap* SlideShowWnd::GetMessageMap() const { return &messageMap; }

// One state for the whole process, which outlives the window; OnCreate therefore resets the photo
// index and pass count for a new show.
SlideShowPlayerState& PlayerState() {
    static SlideShowPlayerState state;
    return state;
}

// ---- the window ----

SlideShowWnd::~SlideShowWnd() {
    PlaySoundA(nullptr, nullptr, SND_ASYNC | SND_NODEFAULT);
    if (music_) {
        music_->Close();
        delete music_;
        music_ = nullptr;
    }
}

int SlideShowWnd::OnCreate() {
    SlideShowPlayerState& state = PlayerState();
    state.window = hwnd_;
    state.photoIndex = 0;
    state.passCount = 0;
    music_ = new SlideShowMusic;
    if (session_->Options().playAudio) {
        if (!music_->Open(session_->Options().audioFile)) {
            delete music_;  // a silent show, without a message
            music_ = nullptr;
        } else {
            music_->SetNotifyWindow(hwnd_);
            music_->Play();
        }
    }
    return 1;
}

int SlideShowWnd::OnPaint(WPARAM, LPARAM) {
    if (!IsAlive())
        return 0;
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd_, &ps);
    GetAsyncKeyState(VK_ESCAPE);  // only a press from now on ends the transition
    int r = DrawNextSlide(dc);
    EndPaint(hwnd_, &ps);
    HWND window = hwnd_;
    // The pass count rises when the last photo is loaded, not when a new round starts. With three
    // readable photos it is 1 after the third slide is drawn, and a show without looping closes
    // here.
    if (r == -1 || (PlayerState().passCount > 0 && session_->Options().loopShow == 0)) {
        SendMessageA(window, WM_CLOSE, 0, 0);  // this object is gone afterwards
        return 0;
    }
    // The delay is counted from the end of the transition, since the timer is set after drawing.
    SetTimer(window, SLIDE_TIMER, static_cast<UINT>(session_->Options().delaySeconds) * 1000u, nullptr);
    return 0;
}

HGLOBAL SlideShowWnd::LoadNextPhoto() {
    SlideShowPlayerState& state = PlayerState();
    std::vector<std::string>& photos = session_->Photos();
    int n = static_cast<int>(photos.size());
    int i = state.photoIndex;
    auto advance = [&] {
        state.photoIndex += 1;
        if (state.photoIndex >= n) {
            state.photoIndex = 0;
            state.passCount += 1;
        }
    };
    // The shared index moves on before loading, while i keeps the photo to open now.
    advance();
    QuietErrors quiet;
    while (!photos.empty()) {
        if (i >= n) {
            i = 0;
            advance();
        }
        HGLOBAL dib = OrloOpenFile(photos[i].c_str(), 0, 0);
        if (dib) {
            // A conversion gives a second handle, so the first is freed; on null the loaded
            // picture is used unchanged. The caller owns the result.
            if (HGLOBAL converted = browser::ConvertDibToTrueColor(dib)) {
                GlobalFree(dib);
                dib = converted;
            }
            return dib;
        }
        // An unreadable photo leaves the session's list, so it is not tried again in this show.
        // The next one moves into its place, which is why i stays: with A, B, C and B unreadable,
        // the second try at 1 opens C.
        photos.erase(photos.begin() + i);
        n = static_cast<int>(photos.size());
    }
    return nullptr;
}

int SlideShowWnd::DrawNextSlide(HDC dc) {
    SlideShowPlayerState& state = PlayerState();
    // Guards against a nested paint while an effect is running. Every return below must clear the
    // flag, or no further slide would be drawn.
    if (state.busy)
        return 0;
    state.busy = 1;
    // Hidden for the slide and shown again after it, however many photos the
    // slide opened or dropped: the count stays where activation put it.
    ShowCursor(FALSE);
    struct ShowAfter {
        ~ShowAfter() { ShowCursor(TRUE); }
    } showAfter;
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    const int width = client.right, height = client.bottom;
    ApplyAlbumPageSizeRule(width);

    const char* album = session_->TransitionName(kTransitionAlbumShow);
    // The second test sends an empty album name down the photo path, because an empty effect name
    // would otherwise compare equal to it.
    if (std::strcmp(session_->Options().effectName, album) != 0 || !album[0]) {
        HGLOBAL photo = LoadNextPhoto();
        if (!photo) {
            state.busy = 0;
            return -1;
        }
        HGLOBAL fitted = FitToScreen(photo, width, height);
        // FitToScreen may return the very handle it was given; freeing that one here would destroy
        // the picture about to be drawn.
        if (fitted != photo)
            GlobalFree(photo);
        if (!fitted) {
            state.busy = 0;
            return 1;
        }
        auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(fitted));
        if (header) {
            const int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
            const uint8_t* bits = reinterpret_cast<const uint8_t*>(header) + header->biSize +
                                  OrloDibPaletteSize(header);
            HDC memory = CreateCompatibleDC(dc);
            // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one
            // compatible with it would have no colours.
            HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
            if (memory && bitmap) {
                HGDIOBJ old = SelectObject(memory, bitmap);
                SetDIBitsToDevice(memory, 0, 0, w, h, 0, 0, 0, h, bits, reinterpret_cast<BITMAPINFO*>(header),
                                  DIB_RGB_COLORS);
                RunTransition(dc, memory, width, height, w, h);
                // GDI does not delete a bitmap that is still selected, so the old one goes back
                // first.
                SelectObject(memory, old);
            }
            if (bitmap)
                DeleteObject(bitmap);
            if (memory)
                DeleteDC(memory);
            GlobalUnlock(fitted);
        }
        GlobalFree(fitted);
    } else if (!DrawAlbumSlide(this, dc)) {
        state.busy = 0;
        return -1;
    }
    state.busy = 0;
    return 1;
}

// Nothing is passed to DefWindowProc, so system commands such as the screen saver or moving the
// window have no effect during the show.
LRESULT SlideShowWnd::OnSysCommand(WPARAM, LPARAM) { return 1; }

LRESULT SlideShowWnd::OnTimer(WPARAM id, LPARAM) {
    if (id != SLIDE_TIMER)
        return DefWindowProcA(hwnd_, WM_TIMER, id, 0);
    // Windows timers repeat, so this one is stopped; the paint sets it again after the next slide.
    KillTimer(hwnd_, SLIDE_TIMER);
    // No background erase, so the old slide stays visible for the transition to draw over.
    InvalidateRect(hwnd_, nullptr, FALSE);
    if (EscapeKeyState())
        SendMessageA(hwnd_, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT SlideShowWnd::OnKeyDown(WPARAM key, LPARAM) {
    if (key == VK_ESCAPE) {
        SendMessageA(hwnd_, WM_CLOSE, 0, 0);
    } else if (key == VK_RETURN) {
        // Enter skips the rest of the delay by doing what the timer would do.
        KillTimer(hwnd_, SLIDE_TIMER);
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
    return 1;
}

LRESULT SlideShowWnd::OnLButtonDown(WPARAM, LPARAM) {
    SendMessageA(hwnd_, WM_CLOSE, 0, 0);
    return 1;
}

LRESULT SlideShowWnd::OnMciNotify(WPARAM result, LPARAM) {
    // Only a piece played to its end restarts; a stopped or replaced one reports another result.
    if (session_->Options().loopAudio && result == MCI_NOTIFY_SUCCESSFUL && music_)
        music_->Play();
    return 0;
}

LRESULT SlideShowWnd::OnActivate(WPARAM state, LPARAM) {
    // ShowCursor changes a counter, so the hide on activation needs the matching show on
    // deactivation.
    ShowCursor(LOWORD(state) != WA_INACTIVE ? FALSE : TRUE);
    return 0;
}

LRESULT SlideShowWnd::OnClose(WPARAM, LPARAM) {
    KillTimer(hwnd_, SLIDE_TIMER);
    if (music_)
        music_->Stop();
    SlideShowPlayerState& state = PlayerState();
    freeDib(state.albumLeft);
    freeDib(state.albumRight);
    // Must stay last: it leads to OnDestroy, which has this object deleted.
    DestroyWindow(hwnd_);
    return 0;
}

LRESULT SlideShowWnd::OnDestroy(WPARAM, LPARAM) {
    // Unbind first: the session deletes this object, and no later message
    // (WM_NCDESTROY among them) may reach it.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    PlayerState().window = nullptr;
    session_->Stop();
    return 0;
}

// ---- fitting ----

HGLOBAL FitToScreen(HGLOBAL dib, int width, int height) {
    // Returns null on failure, the same handle when the photo is smaller than the screen both
    // ways, or a new handle. The input is not freed here.
    if (!dib)
        return nullptr;
    auto* src = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (!src)
        return nullptr;
    const int64_t w = src->biWidth, h = src->biHeight < 0 ? -int64_t(src->biHeight) : src->biHeight;
    const int bits = src->biBitCount;
    // Pixels are copied as whole bytes below, so depths under 8 bits are refused.
    if (w <= 0 || h <= 0 || bits < 8 || width <= 0 || height <= 0) {
        GlobalUnlock(dib);
        return nullptr;
    }
    if (w < width && h < height) {
        GlobalUnlock(dib);
        return dib;
    }
    const int64_t boxW = w < width ? w : width;
    const int64_t boxH = h < height ? h : height;
    int64_t newW, newH;
    // Compares the proportions without dividing. A 3000 by 2000 photo on 1920 by 1080 gives
    // 3240000 < 3840000, so the height becomes 1080 and the width (3240000 + 1000) / 2000 = 1620.
    if (w * boxH < h * boxW) {
        newH = boxH;
        newW = (w * boxH + h / 2) / h;
    } else {
        newW = boxW;
        newH = (h * boxW + w / 2) / w;
    }
    newW = newW < 1 ? 1 : newW;
    newH = newH < 1 ? 1 : newH;
    const int bytes = bits / 8;
    std::vector<int64_t> columns;  // source byte offset of every destination column
    try {
        columns.resize(static_cast<size_t>(newW));
    } catch (const std::bad_alloc&) {
        GlobalUnlock(dib);
        return nullptr;
    }
    for (int64_t x = 0; x < newW; ++x)
        columns[static_cast<size_t>(x)] = (x * w / newW) * bytes;
    // Turns pixels per metre into pixels per inch, rounded: 2835 gives 725090 / 10000 = 72.
    const int resolution = static_cast<int>((int64_t(src->biXPelsPerMeter) * 254 + 5000) / 10000);
    HGLOBAL out = OrloDibNew(static_cast<int>(newW), static_cast<int>(newH), bits, resolution, 0);
    auto* dst = out ? static_cast<BITMAPINFOHEADER*>(GlobalLock(out)) : nullptr;
    if (!dst) {
        if (out)
            GlobalFree(out);
        GlobalUnlock(dib);
        return nullptr;
    }
    const int srcPalette = OrloDibPaletteSize(src), dstPalette = OrloDibPaletteSize(dst);
    if (srcPalette && dstPalette == srcPalette)
        std::memcpy(reinterpret_cast<uint8_t*>(dst) + dst->biSize, reinterpret_cast<uint8_t*>(src) + src->biSize,
                    static_cast<size_t>(srcPalette));
    const uint8_t* srcBits = reinterpret_cast<const uint8_t*>(src) + src->biSize + srcPalette;
    uint8_t* dstBits = reinterpret_cast<uint8_t*>(dst) + dst->biSize + dstPalette;
    // DIB rows are padded to four bytes: 5 pixels of 24 bits use 15 bytes but take (120 + 31) / 32
    // * 4 = 16.
    const int64_t srcStride = ((w * bits + 31) / 32) * 4, dstStride = ((newW * bits + 31) / 32) * 4;
    for (int64_t y = 0; y < newH; ++y) {
        const uint8_t* srow = srcBits + (y * h / newH) * srcStride;
        uint8_t* drow = dstBits + y * dstStride;
        for (int64_t x = 0; x < newW; ++x)
            std::memcpy(drow + x * bytes, srow + columns[static_cast<size_t>(x)], static_cast<size_t>(bytes));
    }
    GlobalUnlock(out);
    GlobalUnlock(dib);
    return out;
}
