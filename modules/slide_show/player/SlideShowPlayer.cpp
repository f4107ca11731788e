/*
 * Plays a folder's photos full screen on one thread. RunPlayer reads the configuration, publishes
 * its local state through g_state for the window procedure, opens the music and runs the message
 * loop. advance loads and shrinks the next photo, asks for a repaint and starts the timer; the
 * timer or Enter calls it again, and paint draws whatever photo is current. A photo that fails to
 * load leaves the list, and an empty list closes the window. g_state has to be set before the
 * window receives messages and stay valid until the last one.
 */
#include "SlideShowPlayer.h"

#include "slide_show/SlideShowMusic.h"

#include "Codecs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace slide_show {

namespace {

struct PlayerState {
    std::string folder;
    std::vector<std::string> photos;  // full paths, in play order
    size_t next = 0;                  // photo to show next
    bool shown = false;               // a photo was shown at least once
    PlayerPhoto current;
    bool haveCurrent = false;
    std::unique_ptr<SlideShowMusic> music;
};

PlayerState* g_state = nullptr;

// ok turns true only when the whole file arrived; an empty file, an oversized one or a short read
// leaves it false, whatever bytes come back.
std::string readWholeFile(const std::string& path, bool* ok) {
    *ok = false;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    LARGE_INTEGER size{};
    std::string bytes;
    // Photos above 1 GiB are not ours to show.
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (int64_t{1} << 30)) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        *ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
    }
    CloseHandle(file);
    return bytes;
}

orlo::Image imageOf(const PlayerPhoto& photo) {
    orlo::Image image;
    image.width = photo.header.biWidth;
    image.height = photo.header.biHeight;
    image.bits = 24;
    image.pixels.assign(photo.bits.begin(), photo.bits.end());
    return image;
}

// The pixels must be 24-bit already, since the header says so whatever image.bits holds; the
// positive height marks the rows as bottom-up.
void setImage(PlayerPhoto* photo, const orlo::Image& image) {
    photo->header = BITMAPINFOHEADER{};
    photo->header.biSize = sizeof(BITMAPINFOHEADER);
    photo->header.biWidth = image.width;
    photo->header.biHeight = image.height;
    photo->header.biPlanes = 1;
    photo->header.biBitCount = 24;
    photo->header.biCompression = BI_RGB;
    photo->bits.assign(image.pixels.begin(), image.pixels.end());
}

// Shows the next photo that loads, dropping those that do not for good;
// false when none is left.
bool advance(HWND window) {
    PlayerState& s = *g_state;
    while (!s.photos.empty()) {
        // Wraps to the start: with three photos, next is 3 after the last one and becomes 0 here.
        if (s.next >= s.photos.size())
            s.next = 0;
        PlayerPhoto photo;
        if (LoadPlayerPhoto(s.photos[s.next], &photo)) {
            RECT client{};
            GetClientRect(window, &client);
            // Shrinking once here lets paint copy pixels one to one; given the shrunk size,
            // PlayerPhotoRect then only centres.
            const RECT at = PlayerPhotoRect(photo.header.biWidth, photo.header.biHeight, client.right, client.bottom);
            ShrinkPlayerPhoto(&photo, at.right - at.left, at.bottom - at.top);
            s.current = std::move(photo);
            s.haveCurrent = s.shown = true;
            ++s.next;
            InvalidateRect(window, nullptr, FALSE);
            SetTimer(window, kPlayerTimer, kPlayerDelaySeconds * 1000, nullptr);
            return true;
        }
        std::fprintf(stderr, "Slideshow: cannot show %s\n", s.photos[s.next].c_str());
        // next stays put, because the erase moves the following photo into its place. Each pass
        // either returns or shortens the list, so the loop ends.
        s.photos.erase(s.photos.begin() + static_cast<std::ptrdiff_t>(s.next));
    }
    return false;
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client{};
    GetClientRect(window, &client);
    PlayerState& s = *g_state;
    if (!s.haveCurrent) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    } else {
        const int w = s.current.header.biWidth, h = s.current.header.biHeight;
        const RECT at = PlayerPhotoRect(w, h, client.right, client.bottom);
        // The black margins around the photo, then the photo.
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // Top and bottom strips span the full width, the side strips just the photo's height. An
        // 800 × 600 photo on 1024 × 768 lies at (112, 84)–(912, 684), which leaves 84 rows above
        // and below and 112 columns at each side.
        const RECT margins[] = {{0, 0, client.right, at.top},
                                {0, at.bottom, client.right, client.bottom},
                                {0, at.top, at.left, at.bottom},
                                {at.right, at.top, client.right, at.bottom}};
        for (const RECT& r : margins)
            if (r.right > r.left && r.bottom > r.top)
                FillRect(dc, &r, black);
        BITMAPINFO info{};
        info.bmiHeader = s.current.header;
        SetDIBitsToDevice(dc, at.left, at.top, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                          static_cast<UINT>(h), s.current.bits.data(), &info, DIB_RGB_COLORS);
    }
    EndPaint(window, &ps);
}

LRESULT CALLBACK playerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:  // Alt+F4, the system menu and the screen saver do not act during a show
        return 0;
    case WM_TIMER:
        if (wParam == kPlayerTimer) {
            // Win32 timers repeat, so this one is stopped before the load, which may take long;
            // advance starts it anew for the full delay.
            KillTimer(window, kPlayerTimer);
            if (!advance(window))
                PostMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            PostMessageA(window, WM_CLOSE, 0, 0);
        } else if (wParam == VK_RETURN) {
            // Dropping the running delay gives the photo that Enter brings its whole time.
            KillTimer(window, kPlayerTimer);
            if (!advance(window))
                PostMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_LBUTTONDOWN:
        PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case MM_MCINOTIFY:
        // The music starts again each time it ends; a stop reports otherwise.
        if (wParam == MCI_NOTIFY_SUCCESSFUL && g_state->music)
            g_state->music->Play();
        return 0;
    // ShowCursor counts rather than sets, so a hide on activation needs its matching show on
    // deactivation.
    case WM_ACTIVATE:
        // Hidden pointer while the show is active; the default takes the keyboard focus.
        ShowCursor(LOWORD(wParam) == WA_INACTIVE ? TRUE : FALSE);
        return DefWindowProcA(window, message, wParam, lParam);
    // Reports the erase as done, which avoids flicker; paint therefore has to cover the whole
    // client area itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint(window);
        return 0;
    // Escape, a click and an empty list all lead here. Timer and music stop while the window still
    // exists, then DestroyWindow sends WM_DESTROY, whose quit message ends RunPlayer's loop.
    case WM_CLOSE:
        KillTimer(window, kPlayerTimer);
        if (g_state->music)
            g_state->music->Stop();
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

std::string PlayerFolderOf(const char* programPath) {
    if (!programPath)
        return {};
    const char* slash = std::strrchr(programPath, '\\');
    return slash ? std::string(programPath, static_cast<size_t>(slash - programPath) + 1) : std::string();
}

// The 64-bit products cannot overflow. For 4000 × 3000 on 1920 × 1080, 4000·1080 is below
// 3000·1920, so the height rules: the width becomes (4000·1080 + 1500) / 3000 = 1440 and the
// rectangle (240, 0)–(1680, 1080). The floor of 1 keeps a very flat photo visible, such as 5000 ×
// 1 on a width of 1000.
RECT PlayerPhotoRect(int w, int h, int W, int H) {
    int width = std::max(w, 1), height = std::max(h, 1);
    if (width > W || height > H) {
        // The side that meets the screen first sets the scale, rounded to the nearest pixel.
        if (int64_t{width} * H > int64_t{height} * W) {
            height = static_cast<int>(std::max<int64_t>(1, (int64_t{height} * W + width / 2) / width));
            width = W;
        } else {
            width = static_cast<int>(std::max<int64_t>(1, (int64_t{width} * H + height / 2) / height));
            height = H;
        }
    }
    const int x = (W - width) / 2, y = (H - height) / 2;
    return RECT{x, y, x + width, y + height};
}

bool LoadPlayerPhoto(const std::string& path, PlayerPhoto* out) {
    bool ok = false;
    const std::string bytes = readWholeFile(path, &ok);
    if (!ok || !out)
        return false;
    std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::optional<orlo::Decoded> decoded = orlo::readAny(data, orlo::formatFromExtension(path));
    if (!decoded || decoded->image.width <= 0 || decoded->image.height <= 0)
        return false;
    const orlo::Image& image = decoded->image;
    // Other depths are converted first, as setImage labels whatever it gets as 24-bit.
    setImage(out, image.bits == 24 ? image : orlo::toTrueColor(image));
    return true;
}

// Resamples to any positive size, larger ones too; it only shrinks because advance passes a size
// from PlayerPhotoRect, which never enlarges.
void ShrinkPlayerPhoto(PlayerPhoto* photo, int w, int h) {
    if (!photo || w <= 0 || h <= 0 || (photo->header.biWidth == w && photo->header.biHeight == h))
        return;
    setImage(photo, orlo::resampleFiltered(imageOf(*photo), w, h));
}

int RunPlayer(const std::string& folder, HINSTANCE instance) {
    PlayerConfig config;
    if (!ReadPlayerConfig((folder + "dat\\").c_str(), &config)) {
        std::fprintf(stderr, "Slideshow: %sdat\\slideshow.cfg is missing or damaged\n", folder.c_str());
        MessageBoxA(nullptr, "This slide show cannot be played: its file \"dat\\slideshow.cfg\" is missing or damaged.",
                    "Slide show", MB_OK | MB_ICONERROR);
        return 1;
    }
    PlayerState state;
    state.folder = folder;
    for (const std::string& photo : config.photos)
        state.photos.push_back(folder + photo);
    g_state = &state;

    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = playerProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kPlayerWindowClass;
    RegisterClassA(&windowClass);
    // Created hidden: advance needs its client size, and it is shown only after a first photo has
    // loaded.
    HWND window = CreateWindowExA(0, kPlayerWindowClass, "", WS_POPUP, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                  instance, nullptr);
    if (!window) {
        g_state = nullptr;
        return 2;
    }
    if (config.playAudio && !config.music.empty()) {
        state.music = std::make_unique<SlideShowMusic>();
        if (state.music->Open((folder + config.music).c_str())) {
            // Set before Play, so that the end of the music reaches playerProc, which starts it
            // again.
            state.music->SetNotifyWindow(window);
            state.music->Play();
        } else {
            state.music.reset();  // a show without its music plays silent
        }
    }
    const bool any = advance(window);
    if (any) {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        UpdateWindow(window);
        MSG message;
        // GetMessageA gives 0 for the quit message and -1 on an error; both end the loop.
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    } else {
        DestroyWindow(window);
        std::fprintf(stderr, "Slideshow: none of the photos can be shown\n");
        MessageBoxA(nullptr, "None of the photos of this slide show can be shown.", "Slide show",
                    MB_OK | MB_ICONERROR);
    }
    state.music.reset();
    // g_state points at a local of this function, so it must not outlive the return.
    g_state = nullptr;
    return any ? 0 : 2;
}

}  // namespace slide_show
