// Icons: objects with 32-bit ARGB pixels (an AND mask folded into alpha),
// drawn by DrawIconEx; icons of ".ico" files, and the generic document icon
// that other files (and bad ".ico" files) get.
#include "cursor_p.h"
#include "ico_p.h"
#include "icon_p.h"
#include "paths_p.h"
#include "win32/shell.h"
#include "gdi_bitmap_p.h"
#include "resource_p.h"
#include "win32/resources.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <cmath>
#include <cstring>

namespace lh::win32 {

namespace {

// An icon has one of two forms. With an empty mask it is drawn by the alpha in pixels. With a
// filled mask, pixels and xorColour have one element for each mask element, and drawing goes by
// AND and XOR.
class IconObject : public HandleObject {
public:
    IconObject() : HandleObject(HandleKind::Icon) {}
    // The 32x32 default matches the pictures that documentIcon and systemIcon build, so their
    // callers set the pixels and leave the size alone.
    int width = 32;
    int height = 32;
    bool isIcon = true;
    POINT hotSpot{16, 16};
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first
    std::vector<uint8_t> mask;     // 1 where the AND mask keeps the screen
    std::vector<uint32_t> xorColour;  // colour XORed where the mask is 1 (inverting icons)
    bool shared = false;              // from LoadIconA: lives as long as the process, DestroyIcon leaves it
};

// LoadIconA answers one shared icon per (instance, name), as Windows does.
struct SharedIcons {
    // Guards the map, and LoadIconA holds it from the lookup until the new icon is stored.
    std::mutex mutex;
    std::map<std::pair<HINSTANCE, std::string>, HICON> icons;
};

SharedIcons& sharedIcons() {
    // The object is never deleted, so code that runs during static destruction can still use the
    // cache.
    static SharedIcons* s = new SharedIcons;
    return *s;
}

// Builds the cache key. An integer id becomes "#" and its number, since such a name is no pointer
// that could be read as text. A string is upper-cased, so "app" and "APP" share one icon.
std::string nameKey(LPCSTR name) {
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string n = name;
    for (char& c : n)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

std::shared_ptr<IconObject> iconOf(HICON h) { return handleObject<IconObject>(h, HandleKind::Icon); }

// A page with a folded corner and a few lines of text, 32x32.
std::vector<uint32_t> documentIcon() {
    constexpr int n = 32;
    std::vector<uint32_t> px(n * n, 0);
    const int left = 6, right = 26, top = 2, bottom = 30, fold = 7;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // Cuts the corner above the diagonal. In the top row, y = 2, the pixels x = 20 to 25
            // stay transparent; one row down it is 21 to 25, and at y = 8 nothing is cut.
            bool inFoldCut = x >= right - fold && y < top + fold && (x - (right - fold)) > (y - top);
            if (inFoldCut)
                continue;
            bool edge = x == left || x == right - 1 || y == top || y == bottom - 1 ||
                        (x >= right - fold && y < top + fold && (x - (right - fold)) == (y - top));
            px[y * n + x] = edge ? 0xFF505050u : 0xFFFFFFFFu;
        }
    // The folded flap.
    for (int y = top; y < top + fold; ++y)
        for (int x = right - fold; x < right; ++x)
            if ((x - (right - fold)) <= (y - top)) {
                bool edge = x == right - fold || y == top + fold - 1 || (x - (right - fold)) == (y - top);
                px[y * n + x] = edge ? 0xFF505050u : 0xFFD8D8D8u;
            }
    // Lines of text.
    for (int line = 0; line < 6; ++line) {
        // The lines lie at y = 13, 16 and so on to 28, just inside the bottom edge at 29. The last
        // one ends at x = 16 instead of 21, like the end of a paragraph.
        int y = top + fold + 4 + line * 3;
        int end = line == 5 ? right - 9 : right - 4;
        for (int x = left + 4; x < end; ++x)
            px[y * n + x] = 0xFF6A8CC0u;
    }
    return px;
}

// The built-in icons: a coloured disc or triangle with a white mark, 32x32.
std::vector<uint32_t> systemIcon(uintptr_t id) {
    constexpr int n = 32;
    std::vector<uint32_t> px(n * n, 0);
    if (id == 32512 || id == 32517) {
        // A small window: title bar over a white client area.
        for (int y = 4; y < 28; ++y)
            for (int x = 3; x < 29; ++x) {
                bool edge = x == 3 || x == 28 || y == 4 || y == 27;
                px[y * n + x] = edge ? 0xFF303030u : (y < 10 ? 0xFF2050A0u : 0xFFFFFFFFu);
            }
        return px;
    }
    uint32_t colour = id == 32513 ? 0xFFD03030u : id == 32515 ? 0xFFF0C020u : 0xFF3070D0u;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Adding 0.5 measures from pixel centres, which makes the shape symmetric about the
            // middle at 16. The triangle's half width grows by 0.55 a row and reaches 13.75 at y =
            // 28.
            double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
            bool inside = id == 32515 ? (y >= 3 && y < 29 && std::abs(dx) <= (y - 3) * 0.55) : dx * dx + dy * dy <= 14 * 14;
            if (inside)
                px[y * n + x] = colour;
        }
    // The mark: a cross for errors, a bar and dot otherwise.
    for (int i = 0; i < n * n; ++i) {
        int x = i % n, y = i / n;
        bool mark = false;
        if (id == 32513)
            mark = (std::abs(x - y) <= 1 || std::abs(x + y - 31) <= 1) && x > 9 && x < 22 && y > 9 && y < 22;
        else if (id == 32516)
            mark = (x >= 15 && x <= 16) && ((y >= 8 && y <= 9) || (y >= 12 && y <= 23));
        else
            mark = (x >= 15 && x <= 16) && ((y >= 10 && y <= 19) || (y >= 22 && y <= 24));
        // The mark goes only on pixels the shape has already painted, so it cannot spill onto the
        // transparent background.
        if (mark && px[i])
            px[i] = 0xFFFFFFFFu;
    }
    return px;
}

// Registers the icon in the handle table. A failed insert sets the last error here, so callers can
// return the result as it is.
HICON insertIcon(std::shared_ptr<IconObject> icon) {
    HICON h = reinterpret_cast<HICON>(handles().insert(icon));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

// Stretches the source over the mapped rectangle, taking the nearest source pixel for each target
// pixel. A filled mask selects AND and XOR drawing, otherwise the pixel's alpha blends it with the
// target.
void drawPixels(HDC hdc, int x, int y, int w, int h, int srcW, int srcH, const std::vector<uint32_t>& pixels,
                const std::vector<uint8_t>* mask, const std::vector<uint32_t>* xorColour, UINT flags) {
    DrawContext d;
    if (!beginDraw(hdc, d) || !d.target.bits)
        return;
    POINT a = d.map(x, y), b = d.map(x + w, y + h);
    // The mapping or a negative size can swap the corners, so they are put in order first. Source
    // positions count from the ordered left and top, so such a picture is not mirrored.
    RECT dr{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    if (dw <= 0 || dh <= 0)
        return;
    Region area = Region::intersected(Region(dr), d.clip);
    // Limiting the area to the target as well as the clip keeps the get and set calls below within
    // the bitmap.
    area.intersect(Region(0, 0, d.target.width, d.target.height));
    for (const RECT& q : area.rectangles())
        for (int yy = q.top; yy < q.bottom; ++yy) {
            // Drawing 32 source rows over 48 target rows, offset 24 gives 24 * 32 / 48 = 16 and
            // the last offset, 47, gives 31. The product is formed in 64 bits because a strongly
            // stretched icon could overflow an int.
            int sy = static_cast<int>(static_cast<int64_t>(yy - dr.top) * srcH / dh);
            for (int xx = q.left; xx < q.right; ++xx) {
                int sx = static_cast<int>(static_cast<int64_t>(xx - dr.left) * srcW / dw);
                std::size_t i = static_cast<std::size_t>(sy) * srcW + sx;
                uint32_t p = pixels[i];
                if (mask && !mask->empty()) {
                    // AND mask then XOR colour, as icons with masks draw.
                    bool keep = (*mask)[i] != 0;
                    uint32_t dv = d.target.get(xx, yy);
                    // The AND step: pixels of the picture are blacked out first, so the XOR below
                    // yields their exact colour. Kept pixels retain the screen's value.
                    if ((flags & DI_MASK) && !keep)
                        dv = d.target.valueOf(0);
                    if (flags & DI_IMAGE) {
                        COLORREF dc = d.target.colourOf(dv);
                        // For a kept pixel an XOR colour of 0 leaves the screen alone and white
                        // inverts it. Elsewhere the icon's own colour is used.
                        uint32_t c = keep ? (xorColour ? (*xorColour)[i] : 0) : p;
                        // The channels are matched by hand because the pixels hold red in bits 16
                        // to 23, while a COLORREF holds it in the lowest byte.
                        COLORREF out = RGB(GetRValue(dc) ^ ((c >> 16) & 0xFF), GetGValue(dc) ^ ((c >> 8) & 0xFF),
                                           GetBValue(dc) ^ (c & 0xFF));
                        dv = d.target.valueOf(out);
                    }
                    d.target.set(xx, yy, dv);
                    continue;
                }
                uint32_t alpha = p >> 24;
                // An icon drawn by alpha has no separate mask to apply, so a call with DI_MASK
                // alone draws nothing.
                if (!(flags & DI_IMAGE) || alpha == 0)
                    continue;
                COLORREF dc = d.target.colourOf(d.target.get(xx, yy));
                // Adding 127 rounds to the nearest value. With s = 255, t = 0 and alpha 128 it is
                // (32640 + 127) / 255 = 128, and alpha 255 gives back s exactly.
                auto mix = [&](uint32_t s, uint32_t t) { return static_cast<BYTE>((s * alpha + t * (255 - alpha) + 127) / 255); };
                COLORREF out = RGB(mix((p >> 16) & 0xFF, GetRValue(dc)), mix((p >> 8) & 0xFF, GetGValue(dc)),
                                   mix(p & 0xFF, GetBValue(dc)));
                d.target.set(xx, yy, d.target.valueOf(out));
            }
        }
}

}  // namespace

// The pixel count has to match w * h, since drawing indexes the vector by those sides. The mask is
// left empty, so the icon is drawn by its alpha.
HICON iconFromPixels(int w, int h, std::vector<uint32_t> argb) {
    if (w < 1 || h < 1 || w > 256 || h > 256 || argb.size() != static_cast<std::size_t>(w) * h) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto ic = std::make_shared<IconObject>();
    ic->width = w;
    ic->height = h;
    ic->hotSpot = {w / 2, h / 2};
    ic->pixels = std::move(argb);
    return insertIcon(ic);
}

// Gives a copy, so changing argb does not touch the icon. For a masked icon the kept pixels become
// fully transparent, including those that would invert the screen, because alpha cannot express
// inversion.
bool iconPixels(HICON icon, int& w, int& h, std::vector<uint32_t>& argb) {
    auto ic = iconOf(icon);
    if (!ic)
        return false;
    w = ic->width;
    h = ic->height;
    argb = ic->pixels;
    if (!ic->mask.empty())
        for (std::size_t i = 0; i < argb.size() && i < ic->mask.size(); ++i)
            argb[i] = ic->mask[i] ? 0 : (argb[i] | 0xFF000000u);
    return true;
}

std::vector<uint32_t> genericDocumentPixels() { return documentIcon(); }

bool hasIcoExtension(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".ico";
}

// The icon takes the size of the entry that was found, which need not be side, as no scaling
// happens here.
HICON icoFileIcon(const char* windowsPath, int side) {
    if (!windowsPath || !hasIcoExtension(windowsPath))
        return nullptr;
    std::optional<std::string> host = toHostPath(windowsPath);
    if (!host)
        return nullptr;
    std::optional<IcoImage> img = readIcoFile(*host, side);
    if (!img)
        return nullptr;
    return iconFromPixels(img->width, img->height, std::move(img->argb));
}

}  // namespace lh::win32

using namespace lh::win32;

extern "C" {

BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH flickerFree,
                       UINT flags) {
    if (!dcOf(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Flags that name neither mask nor image are taken as both.
    if ((flags & DI_NORMAL) == 0)
        flags |= DI_NORMAL;
    if (auto ic = iconOf(icon)) {
        // A width or height of 0 means the icon's own measure, each taken separately.
        int w = width ? width : ic->width, h = height ? height : ic->height;
        if (flickerFree) {
            RECT r{x, y, x + w, y + h};
            // The background is filled before the icon is drawn, since both the XOR and the
            // blending read the target's pixels.
            FillRect(hdc, &r, flickerFree);
        }
        drawPixels(hdc, x, y, w, h, ic->width, ic->height, ic->pixels, &ic->mask, &ic->xorColour, flags);
        return TRUE;
    }
    // A cursor handle is accepted in an icon's place. It is drawn without a mask, by the alpha of
    // its pixels.
    if (auto cur = cursorObject(reinterpret_cast<HCURSOR>(icon))) {
        if (cur->pixels.empty())
            return TRUE;  // system cursors have no pixels to draw here
        int w = width ? width : cur->width, h = height ? height : cur->height;
        drawPixels(hdc, x, y, w, h, cur->width, cur->height, cur->pixels, nullptr, nullptr, flags);
        return TRUE;
    }
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return FALSE;
}

BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON icon) { return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL WINAPI DestroyIcon(HICON icon) {
    // LoadIconA hands the same handle to every caller that asks for the same name, so one caller's
    // destroy must not take it from the rest. It still reports success.
    if (auto ic = iconOf(icon); ic && ic->shared)
        return TRUE;  // shared icons stay
    if (!handles().remove(icon, HandleKind::Icon)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Reads the two bitmaps into an icon with storage of its own and does not delete them; they remain
// the caller's. The colour bitmap is optional, the mask is not.
HICON WINAPI CreateIconIndirect(PICONINFO info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mask = bitmapOf(info->hbmMask);
    auto colour = bitmapOf(info->hbmColor);
    if (!mask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto ic = std::make_shared<IconObject>();
    ic->isIcon = info->fIcon != 0;
    ic->hotSpot = {static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
    ic->width = mask->width;
    // Without a colour bitmap the mask holds AND over XOR, each half as tall.
    ic->height = colour ? mask->height : mask->height / 2;
    if (colour && (colour->width != mask->width || colour->height != mask->height)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::size_t n = static_cast<std::size_t>(ic->width) * ic->height;
    ic->pixels.resize(n);
    ic->mask.resize(n);
    ic->xorColour.resize(n);
    PixelTarget mt = targetOf(*mask);
    // A 32-bit bitmap counts as having alpha only if at least one pixel's top byte is not zero.
    // Without this scan, a bitmap whose top bytes are all 0 would become an invisible icon.
    bool anyAlpha = false;
    if (colour && colour->bpp == 32) {
        PixelTarget ct = targetOf(*colour);
        for (int y = 0; y < ic->height && !anyAlpha; ++y)
            for (int x = 0; x < ic->width; ++x)
                if (reinterpret_cast<const uint32_t*>(ct.row(y))[x] >> 24) {
                    anyAlpha = true;
                    break;
                }
    }
    for (int y = 0; y < ic->height; ++y)
        for (int x = 0; x < ic->width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * ic->width + x;
            bool keep = mt.get(x, y) != 0;
            uint32_t rgb = 0;
            if (colour) {
                PixelTarget ct = targetOf(*colour);
                COLORREF c = ct.colourOf(ct.get(x, y));
                rgb = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
                // The COLORREF has no alpha, so the top byte is taken from the raw row. That is
                // possible because anyAlpha is set for 32-bit bitmaps alone.
                if (anyAlpha)
                    rgb |= reinterpret_cast<const uint32_t*>(ct.row(y))[x] & 0xFF000000u;
            } else {
                // The XOR half lies below the AND half, so for a 32x64 mask row 0 of the picture
                // pairs rows 0 and 32.
                rgb = mt.get(x, y + ic->height) ? 0x00FFFFFFu : 0;
            }
            ic->mask[i] = keep ? 1 : 0;
            ic->xorColour[i] = rgb & 0x00FFFFFF;
            // A kept pixel is stored as 0 here and its colour lives on in xorColour. A mask of 1
            // with white thus gives pixels 0 and xorColour 0xFFFFFF, which inverts the screen.
            ic->pixels[i] = anyAlpha ? rgb : (keep ? 0 : (0xFF000000u | rgb));
        }
    if (anyAlpha) {
        // Alpha icons draw by their alpha, not the mask.
        ic->mask.clear();
        ic->xorColour.clear();
    }
    return insertIcon(ic);
}

// Rebuilds a mask and a colour bitmap in the form that CreateIconIndirect reads, so an icon can be
// taken apart and made again.
BOOL WINAPI GetIconInfo(HICON icon, PICONINFO out) {
    auto ic = iconOf(icon);
    if (!ic || !out) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    out->fIcon = ic->isIcon;
    out->xHotspot = static_cast<DWORD>(ic->hotSpot.x);
    out->yHotspot = static_cast<DWORD>(ic->hotSpot.y);
    // Fresh bitmaps the caller deletes: a mask and a 32-bit colour bitmap.
    out->hbmMask = CreateBitmap(ic->width, ic->height, 1, 1, nullptr);
    out->hbmColor = CreateBitmap(ic->width, ic->height, 1, 32, nullptr);
    auto mask = bitmapOf(out->hbmMask), colour = bitmapOf(out->hbmColor);
    if (!mask || !colour) {
        // Either creation may fail alone: the caller gets neither bitmap.
        if (out->hbmMask)
            DeleteObject(out->hbmMask);
        if (out->hbmColor)
            DeleteObject(out->hbmColor);
        out->hbmMask = out->hbmColor = nullptr;
        return FALSE;
    }
    PixelTarget mt = targetOf(*mask), ct = targetOf(*colour);
    for (int y = 0; y < ic->height; ++y)
        for (int x = 0; x < ic->width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * ic->width + x;
            // An alpha icon has no stored mask, so one is derived: 1 where the pixel is fully
            // transparent, 0 where it shows at all.
            bool keep = ic->mask.empty() ? (ic->pixels[i] >> 24) == 0 : ic->mask[i] != 0;
            mt.set(x, y, keep ? 1 : 0);
            // Masked icons are written with a top byte of 0, so that CreateIconIndirect finds no
            // alpha in them and uses the mask again. Kept pixels get their XOR colour, which
            // preserves inversion.
            reinterpret_cast<uint32_t*>(ct.row(y))[x] = ic->mask.empty() ? ic->pixels[i] : (keep ? ic->xorColour[i] : ic->pixels[i] & 0x00FFFFFF);
        }
    return TRUE;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) {
    if (!name) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    SharedIcons& shared = sharedIcons();
    // The lock covers the loading too, so two threads asking for one name cannot each create an
    // icon.
    std::lock_guard<std::mutex> guard(shared.mutex);
    auto key = std::make_pair(instance, nameKey(name));
    // A remembered handle is used only while it still leads to an icon; otherwise the icon is
    // loaded again and the entry overwritten.
    if (auto it = shared.icons.find(key); it != shared.icons.end() && iconOf(it->second))
        return it->second;
    auto ic = std::make_shared<IconObject>();
    ic->shared = true;
    // An integer id without an instance means a built-in icon. Anything else is looked up among
    // the instance's resources.
    if (!instance && IS_INTRESOURCE(name)) {
        auto id = reinterpret_cast<uintptr_t>(name);
        if (id < 32512 || id > 32517) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        ic->pixels = systemIcon(id);
    } else {
        std::optional<res::Image> img = loadImageResource(instance, RT_ICON, name);
        // Drawing indexes the pixels by width and height, so a resource whose pixel count
        // disagrees with its sides is refused. Failed loads are not remembered, and the next call
        // tries again.
        if (!img || img->width == 0 || img->height == 0 || img->width > 256 || img->height > 256 ||
            img->pixels.size() != static_cast<std::size_t>(img->width) * img->height)
            return nullptr;
        ic->width = static_cast<int>(img->width);
        ic->height = static_cast<int>(img->height);
        ic->hotSpot = {ic->width / 2, ic->height / 2};
        ic->pixels = std::move(img->pixels);
    }
    HICON h = insertIcon(ic);
    if (h)
        shared.icons[key] = h;
    return h;
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
    std::optional<res::Image> img = loadImageResource(instance, RT_BITMAP, name);
    if (!img)
        return nullptr;
    // These checks bound the copy below: the bitmap is made from the same two sides, and the pixel
    // count has to equal their product.
    if (img->width == 0 || img->height == 0 || img->width > static_cast<uint32_t>(kMaxBitmapSide) ||
        img->height > static_cast<uint32_t>(kMaxBitmapSide) ||
        img->pixels.size() != static_cast<std::size_t>(img->width) * img->height) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto bm = newBitmap(static_cast<int>(img->width), static_cast<int>(img->height), 32, false, true);
    if (!bm)
        return nullptr;
    // One copy covers the whole image, as 32-bit rows need no padding to a four-byte boundary.
    std::memcpy(bm->bits, img->pixels.data(), img->pixels.size() * 4);
    HBITMAP h = reinterpret_cast<HBITMAP>(handles().insert(bm));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

HICON WINAPI ExtractAssociatedIconA(HINSTANCE, LPSTR path, LPWORD index) {
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The index is optional, and it is set to 0 even when the generic icon is the answer.
    if (index)
        *index = 0;
    if (HICON own = icoFileIcon(path, 32))
        return own;
    // Every other file, and an icon file that cannot be read, gets the generic document icon.
    auto ic = std::make_shared<IconObject>();
    ic->pixels = documentIcon();
    return insertIcon(ic);
}

// cx matters only for icon files, where it picks the nearest entry without scaling to it. The
// height is ignored, and resources come in their own size.
HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int, UINT flags) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (type == IMAGE_ICON && (flags & LR_LOADFROMFILE)) {
        // When loading from a file the name is a path, so an integer id has to be turned away
        // before it is read as a string.
        if (IS_INTRESOURCE(name)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        std::optional<std::string> host = toHostPath(name);
        std::optional<IcoImage> img = host ? readIcoFile(*host, cx > 0 ? cx : 32) : std::nullopt;
        if (!img) {
            // A name that has no host path counts as not found. Once there is one, every failure,
            // a missing file included, is reported as invalid data.
            SetLastError(host ? ERROR_INVALID_DATA : ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        return iconFromPixels(img->width, img->height, std::move(img->argb));
    }
    if (!(flags & LR_LOADFROMFILE)) {
        // This answers the shared icon, which DestroyIcon leaves in place, unlike the icon made
        // from a file above.
        if (type == IMAGE_ICON)
            return LoadIconA(instance, name);
        if (type == IMAGE_BITMAP)
            return LoadBitmapA(instance, name);
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

HICON WINAPI ExtractIconA(HINSTANCE, LPCSTR file, UINT index) {
    if (!file) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An ".ico" file holds one icon here (its entries are sizes of the same picture).
    if (index == 0xFFFFFFFFu) {
        std::optional<std::string> host = hasIcoExtension(file) ? toHostPath(file) : std::nullopt;
        bool readable = host && readIcoFile(*host, 32);
        return reinterpret_cast<HICON>(static_cast<ULONG_PTR>(readable ? 1 : 0));
    }
    if (index != 0)
        return nullptr;
    return icoFileIcon(file, 32);
}

}  // extern "C"
