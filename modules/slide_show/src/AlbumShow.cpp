/*
 * Turns an album from one spread of two photo pages to the next. DrawAlbumSlide takes the old
 * pages from the shared player state or loads them, builds two new ones with MakeAlbumPage and
 * hands all four to AlbumPageTurn, which draws its frames with PageCurlFrame. The new pages then
 * stay in the state as the next call's old ones. Pages are global-memory DIBs that their owner
 * must free, and Rows locks them for pixel work.
 */
#include "slide_show/AlbumShow.h"

#include "slide_show/SlideShowWnd.h"
#include "slide_show/Transitions.h"

#include "gdi_p.h"
#include "orlo/OrloDLL.h"
#include "util/BrowserFolders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr int kPageWidth = 480;

// A locked 24-bit DIB, rows addressed from the top.
struct Rows {
    HGLOBAL dib;
    BITMAPINFOHEADER* header = nullptr;
    uint8_t* bits = nullptr;
    int width = 0, height = 0, stride = 0;
    explicit Rows(HGLOBAL d) : dib(d) {
        header = d ? static_cast<BITMAPINFOHEADER*>(GlobalLock(d)) : nullptr;
        if (!header)
            return;
        // A refused DIB is unlocked at once and header is nulled, so the object tests false and
        // the destructor does not unlock again.
        if (header->biBitCount != 24 || header->biWidth <= 0 || header->biHeight <= 0) {
            GlobalUnlock(d);
            header = nullptr;
            return;
        }
        width = header->biWidth;
        height = header->biHeight;
        // DIB rows are padded to four bytes: 5 pixels take 15 bytes and a stride of 16.
        stride = ((width * 24 + 31) / 32) * 4;
        bits = reinterpret_cast<uint8_t*>(header) + header->biSize + OrloDibPaletteSize(header);
    }
    ~Rows() {
        if (header)
            GlobalUnlock(dib);
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    explicit operator bool() const { return header != nullptr; }
    uint8_t* row(int top) const { return bits + static_cast<size_t>(height - 1 - top) * stride; }
};

// Frees the input even when resampling fails, so callers must go on with the result, which may be
// null.
HGLOBAL resampled(HGLOBAL dib, int w, int h) {
    HGLOBAL out = OrloDibResample(dib, w, h);
    GlobalFree(dib);
    return out;
}

}  // namespace

void ApplyAlbumPageSizeRule(int clientWidth) {
    SlideShowPlayerState& s = PlayerState();
    // Two 480-pixel pages need 960 in an 800-pixel client, so each becomes 480·800/1024 = 375
    // wide; the height gets the same factor.
    if (clientWidth > 0 && 2 * s.pageWidth > clientWidth) {
        s.pageWidth = static_cast<int>(int64_t(s.pageWidth) * clientWidth / 1024);
        s.pageHeight = static_cast<int>(int64_t(s.pageHeight) * clientWidth / 1024);
    }
}

// Consumes the photo handle, so the caller must not use it afterwards, and returns a page the
// caller has to free. A null photo gives the bare background.
HGLOBAL MakeAlbumPage(HGLOBAL photo, int pw, int ph, int side) {
    const std::string path = std::string(browser::GetUiFolder()) + (side == 1 ? "page1.800" : "page2.800");
    HGLOBAL background = OrloLoadBmpFileThumbnail(path.c_str(), 0, 0);
    if (!photo) {
        if (background && pw < kPageWidth)
            background = resampled(background, pw, ph);
        return background;
    }
    int w = 0, h = 0;
    OrloDibGetSize(photo, &w, &h);
    const int64_t roomW = std::max(pw - 40, 1), roomH = std::max(ph - 60, 1);
    if (w > roomW || h > roomH) {
        // The divisor is whole and one above the larger quotient, so the result fits: with 440 ×
        // 540 of room, 1200 × 900 gives max(2, 1) + 1 = 3 and a 400 × 300 picture.
        const int64_t f = std::max(w / roomW, h / roomH) + 1;
        photo = resampled(photo, static_cast<int>(std::max<int64_t>(w / f, 1)),
                          static_cast<int>(std::max<int64_t>(h / f, 1)));
    }
    if (!background) {
        if (photo)
            GlobalFree(photo);
        return nullptr;
    }
    if (pw < kPageWidth)
        background = resampled(background, pw, ph);
    if (!photo || !background)
        return background;  // a photo that could not be shrunk is left out
    {
        Rows page(background), picture(photo);
        if (page && picture) {
            const int left = (page.width - picture.width) / 2, top = (page.height - picture.height) / 2;
            for (int r = 0; r < picture.height; ++r) {
                const int y = top + r;
                if (y < 0 || y >= page.height)
                    continue;
                // Clips a picture wider than the page: 500 on 480 puts left at -10, so columns 10
                // to 489 are copied.
                const int from = std::max(0, -left), to = std::min(picture.width, page.width - left);
                if (to > from)
                    std::memcpy(page.row(y) + (left + from) * 3, picture.row(r) + from * 3,
                                static_cast<size_t>(to - from) * 3);
            }
        }
    }
    GlobalFree(photo);
    return background;
}

// Composes one frame off screen and copies it to dc in one go. e climbs to n and falls back, so d,
// the visible width of the sheet, shrinks to 0 and grows again; arc is the sheet's length along a
// circle that tightens towards the middle. For pw 480, n 20 and i 10: a = 1920, radius ≈ 1979, d =
// 240, arc = 240.
void PageCurlFrame(HDC dc, const AlbumGeometry& g, int i, int n, HGLOBAL under, HGLOBAL turning) {
    const int pw = g.pw, ph = g.ph;
    const int e = i <= n ? i : 2 * n - i;
    const int64_t a = 8 * int64_t(pw) - (int64_t(e) * 8 * pw) / n;
    const double radius = std::sqrt(double(a) * a + double(pw) * pw);
    const int d = pw - (pw * e) / n;
    const int arc = static_cast<int>(radius * std::asin(std::min(1.0, d / radius)));
    // Reaches from the window's top to the page's bottom, leaving room above the page for lifted
    // columns.
    const int bufferHeight = g.y0() + ph;
    if (bufferHeight <= 0 || pw <= 0)
        return;
    HGLOBAL buffer = OrloDibNew(pw, bufferHeight, 24, 0, 0);
    if (!buffer)
        return;  // the frame stays undrawn
    HGLOBAL bent = arc > 0 && turning ? OrloDibResample(turning, arc, ph) : nullptr;
    {
        Rows out(buffer);
        Rows page(under);
        if (out && page)
            for (int r = 0; r < std::min(ph, page.height); ++r)
                std::memcpy(out.row(bufferHeight - ph + r), page.row(r),
                            static_cast<size_t>(std::min(pw, page.width)) * 3);
        Rows sheet(bent);
        if (out && sheet) {
            const bool firstHalf = i <= n;
            // Rows by which a column rises, with c counted from the spine: about 1 at the spine
            // and 45 at column 239 in the example above. The last frames use a straight ramp
            // instead, its height factor going 3/4, 1/2, 1/4 and then 0, so the page ends flat.
            auto lift = [&](int c) {
                auto bend = [&](double col) {
                    double v = radius * radius - (col - pw) * (col - pw);
                    return static_cast<int>(std::sqrt(std::max(v, 0.0)) - a + 1);
                };
                if (!firstHalf && i >= 2 * n - 3) {
                    const int m = bend((n - 4) * pw / n);
                    int L = 0, D = 1;
                    if (i == 2 * n - 3) {
                        L = (3 * m) / 4;
                        D = pw - 2 * pw / n;
                    } else if (i == 2 * n - 2) {
                        L = m / 2;
                        D = pw - 2 * pw / n;
                    } else if (i == 2 * n - 1) {
                        L = m / 4;
                        D = pw - pw / n;
                    }
                    return D > 0 ? static_cast<int>(int64_t(c) * L / D) : 0;
                }
                return bend(c);
            };
            for (int c = 0; c < d && c < pw; ++c) {
                // In the second half the spine is the sheet's right edge, so source and target
                // both count from the right.
                const int source = firstHalf ? c : sheet.width - 1 - c;
                if (source < 0 || source >= sheet.width)
                    continue;
                const int column = firstHalf ? c : pw - 1 - c;
                const int up = std::max(lift(c), 0);
                for (int r = 0; r < sheet.height; ++r) {
                    const int y = bufferHeight - ph + r - up;
                    if (y < 0)
                        continue;
                    std::memcpy(out.row(y) + column * 3, sheet.row(r) + source * 3, 3);
                }
            }
        }
    }
    const int left = i <= n ? g.x0() + pw + 1 : g.x0();
    const RECT target{left, 0, left + pw, bufferHeight};
    OrloDibDisplay(dc, &target, buffer, 0, 0, 0);
    GlobalFree(buffer);
    if (bent)
        GlobalFree(bent);
}

void AlbumPageTurn(HDC dc, const AlbumGeometry& g, HGLOBAL oldLeft, HGLOBAL oldRight, HGLOBAL newLeft,
                   HGLOBAL newRight) {
    // Missing pages are replaced by white ones; blanks remembers just those, so the caller's pages
    // are not freed here.
    HGLOBAL pages[4] = {oldLeft, oldRight, newLeft, newRight};
    HGLOBAL blanks[4] = {};
    for (int k = 0; k < 4; ++k)
        if (!pages[k])
            pages[k] = blanks[k] = OrloDibNew(g.pw, g.ph, 24, 0, 0xFFFFFF);
    const int x0 = g.x0(), y0 = g.y0();
    const RECT leftRect{x0, y0, x0 + g.pw, y0 + g.ph};
    const RECT rightRect{x0 + g.pw + 1, y0, x0 + 2 * g.pw + 1, y0 + g.ph};
    constexpr int n = 20;
    for (int i = 1; i <= 2 * n; ++i) {
        // The side without the moving sheet is drawn once per half: the old left page first, the
        // new right page after the middle.
        if (i == 1 && pages[0])
            OrloDibDisplay(dc, &leftRect, pages[0], 0, 0, 0);
        if (i == n + 1 && pages[3])
            OrloDibDisplay(dc, &rightRect, pages[3], 0, 0, 0);
        if (i <= n)
            PageCurlFrame(dc, g, i, n, pages[3], pages[1]);
        else
            PageCurlFrame(dc, g, i, n, pages[0], pages[2]);
        lh::win32::presentWindowDC(dc);  // each frame reaches the display as it is drawn
        WatchTransitionFrame(i, 2 * n);
    }
    for (HGLOBAL b : blanks)
        if (b)
            GlobalFree(b);
}

int DrawAlbumSlide(SlideShowWnd* player, HDC dc) {
    SlideShowPlayerState& s = PlayerState();
    const int pw = s.pageWidth, ph = s.pageHeight;
    HGLOBAL built[4] = {};
    // Only a missing photo counts as failure; a page that could not be built stays null and is
    // turned as a white one.
    auto page = [&](int slot, int side) {
        HGLOBAL photo = player->LoadNextPhoto();
        if (!photo)
            return false;
        built[slot] = MakeAlbumPage(photo, pw, ph, side);
        return true;
    };
    // Frees what this call built; pages held in the state are not in built and stay for a later
    // call.
    auto giveUp = [&] {
        for (HGLOBAL b : built)
            if (b)
                GlobalFree(b);
        return 0;
    };
    HGLOBAL oldLeft = s.albumLeft, oldRight = s.albumRight;
    if (!oldLeft) {
        if (!page(0, 1))
            return giveUp();
        oldLeft = built[0];
    }
    if (!oldRight) {
        if (!page(1, 2))
            return giveUp();
        oldRight = built[1];
    }
    if (!page(2, 1) || !page(3, 2))
        return giveUp();
    RECT client{};
    GetClientRect(player->GetHwnd(), &client);
    AlbumPageTurn(dc, AlbumGeometry{client.right, client.bottom, pw, ph}, oldLeft, oldRight, built[2], built[3]);
    // This also frees pages loaded above as old ones, since oldLeft and oldRight are then built[0]
    // and built[1].
    if (oldLeft)
        GlobalFree(oldLeft);
    if (oldRight)
        GlobalFree(oldRight);
    s.albumLeft = built[2];
    s.albumRight = built[3];
    return 1;
}
