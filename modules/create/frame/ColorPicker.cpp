// The colour picker popup "Color View" and the palette reads behind it.
#include "ColorPicker.h"

#include "CreateIds.h"
#include "director/IDirector.h"
#include "support/AppShell.h"
#include "orlo/OrloDLL.h"
#include "support/ModuleShell.h"
#include "support/SkinTables.h"

#include <algorithm>
#include <cstring>

namespace create {

namespace {

// Pops up the skin's palette picture at the mouse, runs its own message loop until a click or a
// lost capture closes the popup, and returns the colour found. ShowColorPicker makes the window
// and takes the mouse capture; popupProc paints it, sets the cursor and turns a lost capture into
// WM_CLOSE. A clicked point goes to PickPaletteColor, which reads the picture and its mask through
// readDib and pixelTopDown. g_popup marks the open popup: it is set on creation and cleared in
// WM_DESTROY, and a second call in between returns at once.
constexpr const char* kClass = "Color View";
constexpr int kPaletteImage = 88;
constexpr int kPickerCursor = 5925;
HWND g_popup = nullptr;
int g_registered = 0;

// The picture's size and the start of its pixels; false for a block that
// cannot hold what its header says.
struct DibRead {
    // Both pointers lead into the caller's block, nothing is copied, so they are of use only as
    // long as that block.
    const uint8_t* bits = nullptr;
    const RGBQUAD* table = nullptr;
    int width = 0, height = 0, bitCount = 0, stride = 0, colours = 0;
    bool topDown = false;
};

// Some fields are filled before the last size test, so `out` means nothing unless the result is
// true.
bool readDib(HGLOBAL dib, DibRead* out) {
    if (!dib)
        return false;
    const SIZE_T size = GlobalSize(dib);
    auto* base = static_cast<const uint8_t*>(GlobalLock(dib));
    if (!base)
        return false;
    GlobalUnlock(dib);
    if (size < sizeof(BITMAPINFOHEADER))
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, base, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biCompression != BI_RGB || (h.biBitCount != 8 && h.biBitCount != 24))
        return false;
    out->width = h.biWidth;
    out->height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out->topDown = h.biHeight < 0;
    out->bitCount = h.biBitCount;
    // A colour count of 0 or above 256 is read as a full table of 256; a 24-bit picture counts
    // none, so its pixels follow the header directly.
    out->colours = h.biBitCount == 8 ? (h.biClrUsed && h.biClrUsed <= 256 ? int(h.biClrUsed) : 256) : 0;
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits make 120 bits, (120 + 31) / 32
    // gives 4 units, so 16 bytes hold 15 bytes of pixels.
    out->stride = ((out->width * h.biBitCount + 31) / 32) * 4;
    const SIZE_T tableEnd = h.biSize + SIZE_T(out->colours) * sizeof(RGBQUAD);
    const SIZE_T need = tableEnd + SIZE_T(out->stride) * SIZE_T(out->height);
    if (need > size)
        return false;
    out->table = reinterpret_cast<const RGBQUAD*>(base + h.biSize);
    out->bits = base + tableEnd;
    return true;
}

// A pixel at top-down (x, y); false outside the picture.
bool pixelTopDown(const DibRead& d, int x, int y, COLORREF* out) {
    if (x < 0 || y < 0 || x >= d.width || y >= d.height)
        return false;
    const int row = d.topDown ? y : d.height - 1 - y;
    const uint8_t* p = d.bits + size_t(row) * size_t(d.stride);
    if (d.bitCount == 8) {
        int index = p[x];
        // The table may be shorter than the 256 values a byte can name.
        if (index >= d.colours)
            return false;
        const RGBQUAD& q = d.table[index];
        *out = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    } else {
        const uint8_t* px = p + size_t(x) * 3;
        *out = RGB(px[2], px[1], px[0]);
    }
    return true;
}

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;

LRESULT CALLBACK popupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (ImagePair* pair = TheSkinImageTable().Find(kPaletteImage, 0)) {
            RECT c;
            GetClientRect(hwnd, &c);
            OrloDibDisplay(dc, &c, pair->image, 0, 0, 0);
        }
        // Runs without a picture too: until the region is validated, WM_PAINT would keep coming.
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE:
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        if (g_popup == hwnd)
            g_popup = nullptr;
        return 0;
    case WM_MOUSEMOVE: {
        RECT c;
        GetClientRect(hwnd, &c);
        // The captured mouse also reports points left of or above the popup, so the words are read
        // as signed: 0xFFFB is -5, not 65531.
        POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
        HCURSOR picker = ResLibrary::LoadCursor(kPickerCursor);
        SetCursor(PtInRect(&c, p) && picker ? picker : LoadCursorA(nullptr, IDC_ARROW));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Posted because this arrives inside ReleaseCapture; the picker's loop fetches the close
        // afterwards and ends once the window is gone.
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

HWND ColorPickerWindow() { return g_popup; }

COLORREF GetDibPixelColor(HGLOBAL dib, int x, int row) {
    DibRead d;
    if (!readDib(dib, &d))
        return 0;
    // Stored row `row` is top-down row (height - 1 - row) of a bottom-up picture.
    const int y = d.topDown ? row : d.height - 1 - row;
    COLORREF c = 0;
    return pixelTopDown(d, x, y, &c) ? c : 0;
}

COLORREF PickPaletteColor(HGLOBAL picture, HGLOBAL mask, int x, int y, COLORREF current) {
    DibRead pic, msk;
    if (!readDib(picture, &pic) || !readDib(mask, &msk))
        return current;
    // The search stays inside both pictures.
    const int width = std::min(pic.width, msk.width);
    const int height = std::min(pic.height, msk.height);
    auto maskAt = [&](int px, int py, COLORREF* out) {
        return px < width && py < height && pixelTopDown(msk, px, py, out);
    };
    auto colourAt = [&](int px, int py) {
        COLORREF c = current;
        return pixelTopDown(pic, px, py, &c) ? c : current;
    };
    COLORREF m = 0;
    if (!maskAt(x, y, &m))
        return current;
    if (m == kWhite)
        return colourAt(x, y);
    if (m != kBlack)
        return current;
    // The first direction that meets white wins, whatever the distance: a swatch 9 pixels below is
    // taken before one 2 pixels to the right.
    for (int py = y; py < height; ++py)
        if (maskAt(x, py, &m) && m == kWhite)
            return colourAt(x, py);
    for (int px = x; px < width; ++px)
        if (maskAt(px, y, &m) && m == kWhite)
            return colourAt(px, y);
    for (int px = x, py = y; px < width && py < height; ++px, ++py)
        if (maskAt(px, py, &m) && m == kWhite)
            return colourAt(px, py);
    return current;
}

int RegisterColorViewClass(HINSTANCE instance) {
    if (g_registered)
        return 1;
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &popupProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClass;
    // A failed registration leaves 0 here, so the next call tries again.
    g_registered = RegisterClassA(&wc) ? 1 : 0;
    return g_registered;
}

COLORREF ShowColorPicker(COLORREF current) {
    RegisterColorViewClass(ShellInstance());
    if (g_popup)
        return current;
    ImagePair* pair = TheSkinImageTable().Find(kPaletteImage, 0);
    DibRead pic;
    if (!pair || !readDib(pair->image, &pic))
        return 0;
    POINT at = {};
    GetCursorPos(&at);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Flips the popup to the other side of the pointer: at x 1900 on a 1920 screen, a 200 wide
    // picture starts at 1700.
    if (at.x + pic.width > screenW)
        at.x -= pic.width;
    if (at.y + pic.height > screenH)
        at.y -= pic.height;
    at.x = std::max<LONG>(at.x, 0);
    at.y = std::max<LONG>(at.y, 0);
    HWND owner = g_IDirector ? g_IDirector->GetMainWnd() : nullptr;
    g_popup = CreateWindowExA(0, kClass, kClass, WS_POPUP | WS_CHILD, at.x, at.y, pic.width, pic.height, owner,
                              nullptr, ShellInstance(), nullptr);
    if (!g_popup)
        return 0;
    // WM_DESTROY clears g_popup while the loop runs, so the loop tests its own copy of the handle.
    HWND popup = g_popup;
    ShowWindow(popup, SW_SHOW);
    UpdateWindow(popup);
    SetCapture(popup);
    COLORREF result = current;
    MSG msg = {};
    BOOL got = 1;
    while (IsWindow(popup) && (got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        if (msg.message == WM_LBUTTONDOWN) {
            POINT p = {short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
            // The point is relative to the window that got the click, while the hit test needs
            // popup coordinates.
            if (msg.hwnd != popup)
                MapWindowPoints(msg.hwnd, popup, &p, 1);
            RECT c;
            GetClientRect(popup, &c);
            if (PtInRect(&c, p))
                result = PickPaletteColor(pair->image, pair->mask, p.x, p.y, current);
            ReleaseCapture();
            // The click is used up here and not dispatched, so the window under it never sees it.
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // The program is ending while the palette is up: the popup goes and the
    // quit request is left for the program's own loop.
    if (got <= 0) {
        if (IsWindow(popup))
            DestroyWindow(popup);
        // GetMessage took WM_QUIT off the queue, so it is posted again with its exit code; on an
        // error (-1) there is none to pass on.
        if (got == 0)
            PostQuitMessage(static_cast<int>(msg.wParam));
    }
    return result;
}

}  // namespace create
