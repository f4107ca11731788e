// The capture dialog: the device's name, its preview, and the Preview,
// Capture and Close buttons. One dialog runs at a time.
#include "Vidgrab_p.h"

#include <algorithm>

namespace vidgrab {

namespace {

constexpr UINT_PTR kPreviewTimer = 1;
constexpr UINT kPreviewIntervalMs = 40;
constexpr const char* kPreviewClass = "VidgrabPreview";

struct DialogState {
    HWND owner = nullptr;
    std::vector<std::unique_ptr<CaptureDevice>> devices;
    size_t current = 0;
    bool running = false;
    Frame latest;  // what the preview shows
};

DialogState* g_dialog = nullptr;

// The preview: the latest frame centred at its own size when it is smaller
// than the area, else stretched to the area; black before the first frame.
void paintPreview(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT area;
    GetClientRect(hwnd, &area);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (g_dialog && g_dialog->latest.width > 0) {
        const Frame& f = g_dialog->latest;
        const int aw = area.right, ah = area.bottom;
        const int w = std::min(f.width, aw), h = std::min(f.height, ah);
        const int x = f.width < aw ? (aw - f.width) / 2 : 0, y = f.height < ah ? (ah - f.height) / 2 : 0;
        const int dw = f.width < aw ? f.width : w, dh = f.height < ah ? f.height : h;
        // The device's rows are unpadded; the blit takes them as a DIB of padded rows.
        const size_t source = size_t(f.width) * 3, stride = (source + 3) & ~size_t(3);
        std::vector<uint8_t> bits(stride * size_t(f.height));
        for (int row = 0; row < f.height; ++row)
            std::copy_n(f.rows.data() + size_t(row) * source, source, bits.data() + size_t(row) * stride);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = f.width;
        info.bmiHeader.biHeight = f.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        StretchDIBits(dc, x, y, dw, dh, 0, 0, f.width, f.height, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK previewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        paintPreview(hwnd);
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void registerPreviewClass() {
    WNDCLASSA wc{};
    if (GetClassInfoA(libraryInstance(), kPreviewClass, &wc))
        return;
    wc.lpfnWndProc = previewProc;
    wc.hInstance = libraryInstance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kPreviewClass;
    RegisterClassA(&wc);
}

CaptureDevice& device() { return *g_dialog->devices[g_dialog->current]; }

void refreshPreview(HWND dialog) {
    if (g_dialog->running && device().frame(g_dialog->latest))
        InvalidateRect(GetDlgItem(dialog, kVidgrabPreviewArea), nullptr, FALSE);
}

void onPreview(HWND dialog) {
    if (g_dialog->running)
        return;
    if (!device().start()) {
        MessageBoxA(dialog, libraryString(kVidgrabNoDeviceText).c_str(), libraryString(kVidgrabCaption).c_str(),
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    g_dialog->running = true;
    SetTimer(dialog, kPreviewTimer, kPreviewIntervalMs, nullptr);
    refreshPreview(dialog);
}

// A capture before the preview runs sends nothing.
void onCapture() {
    if (!g_dialog->running)
        return;
    Frame frame;
    if (!device().frame(frame))
        return;
    if (HGLOBAL dib = frameToDib(frame))
        SendMessageA(g_dialog->owner, VGM_FRAME, reinterpret_cast<WPARAM>(dib), 0);
}

void onClose(HWND dialog) {
    KillTimer(dialog, kPreviewTimer);
    if (g_dialog->running)
        device().stop();
    g_dialog->running = false;
    EndDialog(dialog, 1);
    SendMessageA(g_dialog->owner, VGM_CLOSED, 0, 0);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, kVidgrabDeviceName, device().name().c_str());
        return TRUE;
    case WM_TIMER:
        if (wParam == kPreviewTimer)
            refreshPreview(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kVidgrabPreview: onPreview(dialog); return TRUE;
        case kVidgrabCapture: onCapture(); return TRUE;
        case IDCANCEL: onClose(dialog); return TRUE;
        default: return FALSE;
        }
    default: return FALSE;
    }
}

}  // namespace

void runCaptureDialog(HWND owner, std::vector<std::unique_ptr<CaptureDevice>> devices) {
    if (g_dialog || devices.empty())
        return;
    registerPreviewClass();
    DialogState state;
    state.owner = owner;
    state.devices = std::move(devices);
    g_dialog = &state;
    DialogBoxParamA(libraryInstance(), MAKEINTRESOURCEA(kVidgrabDialog), owner, dialogProc, 0);
    if (state.running)
        device().stop();
    g_dialog = nullptr;
}

}  // namespace vidgrab
