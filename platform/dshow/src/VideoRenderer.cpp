// The video renderer: a window of the layer that shows each RGB24 frame it
// receives, stretched to its client area, with IVideoWindow over the window.
#include "Filters_p.h"

#include "win32/gdi.h"
#include "win32/module.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace lh::dshow {

namespace {

// Keeps the latest frame and paints it from the window's own messages, so that receiving and
// drawing are decoupled. receive stores the frame and its type under lock_ and posts kNewFrame,
// the window procedure answers by invalidating the window, and the WM_PAINT that follows draws
// whatever frame is then stored. The IVideoWindow methods act directly on the same window, which
// starts hidden and stays so until a caller shows it.
constexpr const char* kWindowClass = "LHVideoRenderer";
// Lies in the range from WM_APP up that is left to applications, so it can't be mistaken for a
// system message.
constexpr UINT kNewFrame = WM_APP + 0x41;

class RendererInput final : public InputPin {
public:
    explicit RendererInput(Filter& f) : InputPin(f, PINDIR_INPUT, u"Input") {}

protected:
    bool accepts(const AM_MEDIA_TYPE& mt) override {
        VideoType v;
        // The subtype and the bit count must both say 24-bit RGB, since paint describes the stored
        // bytes to GDI as exactly that.
        return readVideoType(mt, v) && v.subtype == MEDIASUBTYPE_RGB24 && v.bitCount == 24;
    }
};

class VideoRenderer final : public Filter, public NoDispatch<IVideoWindow> {
public:
    VideoRenderer() : Filter(CLSID_VideoRenderer) {
        input_ = static_cast<InputPin*>(addPin(new RendererInput(*this)));
        registerWindowClass(kWindowClass, windowProc);
        // Messages sent while the window is being created arrive before the user data is set, so
        // windowProc has to cope with a null object.
        hwnd_ = CreateWindowExA(0, kWindowClass, "Video", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                CW_USEDEFAULT, 240, 180, nullptr, nullptr, libraryInstance(), nullptr);
        if (hwnd_)
            SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~VideoRenderer() override {
        stopping();
        if (hwnd_) {
            // Cleared before DestroyWindow, so that messages sent during the destruction no longer
            // reach this half-destroyed object.
            SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
            DestroyWindow(hwnd_);
        }
    }
    // A constructor can't return an error code; createVideoRenderer asks here whether the window
    // came into being.
    bool ready() const { return hwnd_ != nullptr; }

    // Both bases bring in IUnknown. Forwarding these three to Filter gives the object one
    // reference count and one identity, whichever interface a caller holds.
    HRESULT QueryInterface(REFIID riid, void** out) override { return Filter::QueryInterface(riid, out); }
    ULONG AddRef() override { return Filter::AddRef(); }
    ULONG Release() override { return Filter::Release(); }

    HRESULT receive(InputPin&, const uint8_t* data, size_t length) override {
        VideoType v;
        // A frame that is too short or has an unreadable type is skipped with S_OK, so one bad
        // sample doesn't stop the stream.
        if (!readVideoType(input_->mediaType(), v) || length < rgbStride(v.width) * size_t(v.height))
            return S_OK;
        {
            // Type and bytes change together under the lock; otherwise paint could read one
            // frame's rows with another frame's size. The lock is released before the message is
            // posted.
            std::lock_guard g(lock_);
            type_ = v;
            frame_.assign(data, data + rgbStride(v.width) * size_t(v.height));
        }
        // One repaint request at a time: a slow window skips frames, not the stream.
        if (!pending_.exchange(true))
            PostMessageA(hwnd_, kNewFrame, 0, 0);
        return S_OK;
    }

    // ---- IVideoWindow ----
    HRESULT put_Caption(BSTR caption) override {
        std::string text;
        // A null caption gives an empty title. Each UTF-16 unit outside ASCII becomes one question
        // mark, so a surrogate pair becomes two.
        for (UINT i = 0; caption && i < SysStringLen(caption); ++i)
            text += caption[i] < 0x80 ? char(caption[i]) : '?';
        SetWindowTextA(hwnd_, text.c_str());
        return S_OK;
    }
    HRESULT get_Caption(BSTR* caption) override {
        if (!caption)
            return E_POINTER;
        // Titles longer than 255 characters come back cut to that length.
        char text[256] = "";
        GetWindowTextA(hwnd_, text, sizeof text);
        std::u16string wide(text, text + std::strlen(text));
        *caption = SysAllocStringLen(reinterpret_cast<const WCHAR*>(wide.c_str()), UINT(wide.size()));
        return *caption ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_WindowStyle(LONG style) override {
        SetWindowLongA(hwnd_, GWL_STYLE, style);
        // A changed frame style takes effect only after SWP_FRAMECHANGED. The other flags keep
        // place, size and stacking order, so the zeros are ignored.
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        return S_OK;
    }
    HRESULT get_WindowStyle(LONG* style) override { return answer(style, GetWindowLongA(hwnd_, GWL_STYLE)); }
    HRESULT put_WindowStyleEx(LONG style) override {
        SetWindowLongA(hwnd_, GWL_EXSTYLE, style);
        return S_OK;
    }
    HRESULT get_WindowStyleEx(LONG* style) override { return answer(style, GetWindowLongA(hwnd_, GWL_EXSTYLE)); }
    // The setting is accepted but has no effect: it reads back as 0, and the window waits for
    // put_Visible or put_WindowState.
    HRESULT put_AutoShow(LONG) override { return S_OK; }
    HRESULT get_AutoShow(LONG* autoShow) override { return answer(autoShow, 0); }
    HRESULT put_WindowState(LONG state) override {
        ShowWindow(hwnd_, state);
        return S_OK;
    }
    // Reports shown or hidden and nothing finer; a minimised window still counts as visible and
    // reads as SW_SHOW.
    HRESULT get_WindowState(LONG* state) override { return answer(state, IsWindowVisible(hwnd_) ? SW_SHOW : SW_HIDE); }
    HRESULT put_BackgroundPalette(LONG) override { return S_OK; }
    HRESULT get_BackgroundPalette(LONG* palette) override { return answer(palette, 0); }
    HRESULT put_Visible(LONG visible) override {
        // SW_SHOWNA shows the window without activating it, so the application keeps the focus.
        ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
        return S_OK;
    }
    // Automation's true is -1, not 1.
    HRESULT get_Visible(LONG* visible) override { return answer(visible, IsWindowVisible(hwnd_) ? -1 : 0); }
    HRESULT put_Left(LONG left) override { return place(&left, nullptr, nullptr, nullptr); }
    HRESULT get_Left(LONG* left) override { return answer(left, position().left); }
    HRESULT put_Width(LONG width) override { return place(nullptr, nullptr, &width, nullptr); }
    HRESULT get_Width(LONG* width) override { return answer(width, position().right - position().left); }
    HRESULT put_Top(LONG top) override { return place(nullptr, &top, nullptr, nullptr); }
    HRESULT get_Top(LONG* top) override { return answer(top, position().top); }
    HRESULT put_Height(LONG height) override { return place(nullptr, nullptr, nullptr, &height); }
    HRESULT get_Height(LONG* height) override { return answer(height, position().bottom - position().top); }
    // The window handle travels as an integer; 0 detaches the window from its parent. Positions
    // set afterwards count from the new parent's client area.
    HRESULT put_Owner(OAHWND owner) override {
        SetParent(hwnd_, reinterpret_cast<HWND>(owner));
        return S_OK;
    }
    HRESULT get_Owner(OAHWND* owner) override {
        if (!owner)
            return E_POINTER;
        *owner = reinterpret_cast<OAHWND>(GetParent(hwnd_));
        return S_OK;
    }
    HRESULT put_MessageDrain(OAHWND drain) override {
        drain_ = drain;
        return S_OK;
    }
    HRESULT get_MessageDrain(OAHWND* drain) override {
        if (!drain)
            return E_POINTER;
        *drain = drain_;
        return S_OK;
    }
    HRESULT get_BorderColor(LONG* color) override { return answer(color, 0); }
    HRESULT put_BorderColor(LONG) override { return S_OK; }
    HRESULT get_FullScreenMode(LONG* mode) override { return answer(mode, 0); }
    // Windowed mode is the one mode there is, so switching full screen off succeeds and switching
    // it on is refused.
    HRESULT put_FullScreenMode(LONG mode) override { return mode ? E_NOTIMPL : S_OK; }
    HRESULT SetWindowForeground(LONG) override { return S_OK; }
    HRESULT NotifyOwnerMessage(OAHWND, LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override {
        MoveWindow(hwnd_, left, top, width, height, TRUE);
        return S_OK;
    }
    HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
        if (!left || !top || !width || !height)
            return E_POINTER;
        // One snapshot supplies all four values, so they belong to the same moment.
        RECT r = position();
        *left = r.left, *top = r.top, *width = r.right - r.left, *height = r.bottom - r.top;
        return S_OK;
    }
    HRESULT GetMinIdealImageSize(LONG* width, LONG* height) override { return idealSize(width, height); }
    HRESULT GetMaxIdealImageSize(LONG* width, LONG* height) override { return idealSize(width, height); }
    HRESULT GetRestorePosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
        return GetWindowPosition(left, top, width, height);
    }
    HRESULT HideCursor(LONG) override { return S_OK; }
    HRESULT IsCursorHidden(LONG* hidden) override { return answer(hidden, 0); }

protected:
    void* extraInterface(REFIID riid) override {
        // IVideoWindow derives from IDispatch, so one pointer answers both ids. The cast matters:
        // the result is a void pointer, and the IVideoWindow base doesn't sit at the start of the
        // object.
        return riid == IID_IVideoWindow || riid == IID_IDispatch ? static_cast<IVideoWindow*>(this) : nullptr;
    }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<VideoRenderer*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        switch (msg) {
        case kNewFrame:
            if (self) {
                // From here on a newly received frame posts its own message again.
                self->pending_ = false;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        // Claims the background is already erased. paint covers the whole client area, so erasing
        // first would just flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT:
            // Without an object the default procedure must handle the message, because it
            // validates the window; otherwise WM_PAINT would keep coming.
            if (self) {
                self->paint(hwnd);
                return 0;
            }
            break;
        default: break;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }

    // The latest frame stretched to the client area; black before the first.
    void paint(HWND hwnd) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT area;
        GetClientRect(hwnd, &area);
        // Held until the drawing is done, because StretchDIBits reads the pixels straight from
        // frame_.
        std::lock_guard g(lock_);
        if (frame_.empty()) {
            FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        } else {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = type_.width;
            // A positive height declares the rows bottom-up, the order in which they were
            // received.
            info.bmiHeader.biHeight = type_.height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 24;
            info.bmiHeader.biCompression = BI_RGB;
            StretchDIBits(dc, 0, 0, area.right, area.bottom, 0, 0, type_.width, type_.height, frame_.data(), &info,
                          DIB_RGB_COLORS, SRCCOPY);
        }
        EndPaint(hwnd, &ps);
    }

    static HRESULT answer(LONG* to, LONG value) {
        if (!to)
            return E_POINTER;
        *to = value;
        return S_OK;
    }
    // The window's rectangle in its parent's client coordinates (the screen's without one).
    RECT position() const {
        RECT r{};
        GetWindowRect(hwnd_, &r);
        // GetWindowRect answers in screen coordinates, but MoveWindow places a child in its
        // parent's client area. With that area starting at (8, 30) on the screen, a child found at
        // (28, 40) is at (20, 10). Without the conversion, place would shift a child window when
        // just its width is set.
        if (HWND parent = GetParent(hwnd_)) {
            POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
            ScreenToClient(parent, &corners[0]);
            ScreenToClient(parent, &corners[1]);
            r = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        }
        return r;
    }
    // A null pointer keeps the current value. For a 320 by 240 window at (20, 10), put_Width(640)
    // ends in MoveWindow with 20, 10, 640, 240.
    HRESULT place(const LONG* left, const LONG* top, const LONG* width, const LONG* height) {
        RECT r = position();
        MoveWindow(hwnd_, left ? *left : r.left, top ? *top : r.top, width ? *width : r.right - r.left,
                   height ? *height : r.bottom - r.top, TRUE);
        return S_OK;
    }
    HRESULT idealSize(LONG* width, LONG* height) {
        if (!width || !height)
            return E_POINTER;
        VideoType v;
        // Connection is tested first, since the size comes from the media type agreed on the
        // connection.
        if (!input_->connected() || !readVideoType(input_->mediaType(), v))
            return VFW_E_NOT_CONNECTED;
        *width = v.width, *height = v.height;
        return S_OK;
    }

    InputPin* input_;
    HWND hwnd_ = nullptr;
    OAHWND drain_ = 0;
    // Guards type_ and frame_, which receive writes and paint reads.
    std::mutex lock_;
    VideoType type_;
    // Bottom-up RGB24 rows with their padding; empty until the first frame, which paint takes as
    // the sign to draw black.
    std::vector<uint8_t> frame_;
    // True while a kNewFrame message is waiting. The frame is stored before this is tested, so if
    // it is already set, the paint that the waiting message leads to will find the new frame.
    std::atomic<bool> pending_{false};
};

}  // namespace

HRESULT createVideoRenderer(REFIID riid, void** out) {
    auto* r = new (std::nothrow) VideoRenderer;
    if (r && !r->ready()) {
        // Releasing the construction reference disposes of the renderer whose window could not be
        // made.
        r->Release();
        return E_FAIL;
    }
    return handOut(r, riid, out);
}

}  // namespace lh::dshow
