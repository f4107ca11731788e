// Making thumbnails through the plug-ins' information entry points, and
// drawing them: plain, in a film strip for video, or as the file's icon.
#include "Library_p.h"
#include "CacheIndex.h"

#include "dib/DibRegion.h"
#include "dib/OrloExtention.h"
#include "win32/gdi.h"
#include "win32/module.h"
#include "win32/user.h"

#include <cstring>
#include <mutex>
#include <string>

using namespace album;

namespace {

// The extension match of the format plug-ins: what follows a "." among the
// path's last five characters (lower-cased, at most four) against the start
// of each space-separated word of the plug-in's list.
bool matchesPlugin(const PluginRecord& r, const char* path) {
    if (!r.info.extensions || !path)
        return false;
    const size_t len = std::strlen(path);
    // Five characters hold a dot and up to four letters after it: for photo.jpeg k reaches 5 and n
    // is 4, for scan.TIF k stops at 4 and ext becomes tif.
    const size_t look = std::min<size_t>(5, len);
    char ext[5] = {};
    size_t n = look;
    for (size_t k = 1; k <= look; ++k)
        if (path[len - k] == '.') {
            n = k - 1;
            for (size_t i = 0; i < n; ++i) {
                const char c = path[len - k + 1 + i];
                ext[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
            }
            break;
        }
    // The words are compared as they stand, so a list has to be lower case to match.
    for (const char* w = r.info.extensions; w; w = std::strchr(w, ' ')) {
        if (*w == ' ')
            ++w;
        if (std::strncmp(w, ext, n) == 0)
            return true;
    }
    return false;
}

// Runs the first matching plug-in, newest first, on the picture bound to the view; the plug-in
// leaves its result in that picture's properties, where the caller reads it. A plug-in that raises
// passes the file on to the next matching one.
void decode(LibraryState* s) {
    QimPicture* pic = qimGetViewPicture(s->view);
    if (!pic)
        return;
    char path[MAX_PATH + 1] = {};
    qimGetPictureProperty(pic, QPP_PATH, path, MAX_PATH);
    if (!LhIsRegularFileA(path))
        qimThrow(QERR_OPEN);
    HANDLE file = qimFileOpen(path, 1);
    bool done = false;
    uint32_t code = 0;
    for (const PluginRecord& r : s->plugins) {
        try {
            // A plug-in tried before may have moved the file position, so each attempt starts from
            // the beginning.
            qimFileSetPos(file, 0, 0);
            if (!matchesPlugin(r, path))
                continue;
            r.infoProc(s->view, file);
            done = true;
            break;
        } catch (const lh::win32::StructuredException& e) {
            code = e.code();
        }
    }
    qimFileClose(file);
    // With several failures the last code is raised; QERR_LAYOUT stands for no matching plug-in,
    // or a failure whose code was 0.
    if (!done)
        qimThrow(code ? code : QERR_LAYOUT);
}

int32_t boxProperty(Album* album, int32_t id) {
    int32_t v = 120, size = 4;
    if (!myGetAlbumProperty(album, id, &v, &size))
        return 120;
    return v;
}

// The icon of a path's file type on grey, as a 24-bit engine block.
QimBlockInfo* iconImage(const char* path) {
    // ExtractAssociatedIconA may write another path into the buffer it is given, so it gets a copy
    // of MAX_PATH bytes, zero-filled to stay terminated.
    char p[MAX_PATH] = {};
    std::memcpy(p, path, strnlen(path, MAX_PATH - 1));
    WORD index = 0;
    HICON icon = ExtractAssociatedIconA(GetModuleHandleA(nullptr), p, &index);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 120);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
    HBRUSH brush = CreateSolidBrush(RGB(85, 85, 85));
    HGDIOBJ oldBrush = SelectObject(mem, brush);
    Rectangle(mem, 0, 0, 120, 120);
    if (icon)
        DrawIconEx(mem, 0, 0, icon, 120, 120, 0, nullptr, DI_IMAGE);
    // GetDIBits needs the bitmap out of any device context, and a selected brush can't be deleted,
    // so the old objects go back first.
    SelectObject(mem, oldBrush);
    SelectObject(mem, oldBitmap);
    // A width that is a multiple of 4 makes a 24-bit row end on a 4-byte boundary without padding:
    // 120 x 3 = 360 bytes.
    const int32_t width = (120 + 3) / 4 * 4, height = 120;
    const int32_t stride = width * 3;
    QimBlockInfo* block = nullptr;
    // A structured exception from the block functions ends here as a null result, so the GDI
    // objects below are released on this path too.
    try {
        block = qimCreateBlock(int32_t(sizeof(QimBlockInfo)) + stride * height, 0);
        block->rect = RECT{0, 0, width, height};
        block->depth = 24;
        BITMAPINFO bmi;
        std::memset(&bmi, 0, sizeof bmi);
        InitBitmapInfoHeader(&bmi.bmiHeader, width, height, 24);
        // Rows one scan line at a time from the top (scan lines count from the bottom).
        for (int32_t y = 0; y < height; ++y)
            if (GetDIBits(mem, bitmap, UINT(height - 1 - y), 1, qimBlockPixels(block) + y * stride, &bmi,
                          DIB_RGB_COLORS) != 1) {
                qimDeleteBlock(block);
                block = nullptr;
                break;
            }
    } catch (const lh::win32::StructuredException&) {
        block = nullptr;
    }
    DeleteObject(bitmap);
    DeleteObject(brush);
    if (icon)
        DestroyIcon(icon);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return block;
}

}  // namespace

extern "C" {

// Fills in the item's picture size and the size its thumbnail is drawn at, from the cache or by
// decoding and then caching. A decode that raises still returns 1, with the size of the box; 0
// means no such item, or a plug-in that gave no thumbnail.
int myGetAlbumContent(Album* album, int32_t index) {
    LibraryState* s = state();
    AlbumItem* item = itemAt(album, index);
    if (!item)
        return 0;
    const std::string name = fileNameOf(item->path);
    int32_t dims[2] = {0, 0};
    // The cache's check of the picture gives the item's status too, when the item waits for it.
    // Only the cached thumbnail's size is needed here, not its pixels.
    SeenFile seen;
    int32_t cachedSize[2] = {0, 0};
    const bool cached = s->index->getThumbnailSize(album, name, dims, cachedSize, &seen);
    item = itemWithStatus(album, index, seen);
    QimBlockInfo* made = nullptr;
    QimPicture* picture = nullptr;
    if (cached) {
        item->imageWidth = uint16_t(dims[0]);
        item->imageHeight = uint16_t(dims[1]);
    } else {
        item->imageWidth = item->imageHeight = 0;
        // ResolveShortcut puts the target's path in the item; this copy brings the item's own path
        // back on the ways out below.
        const AlbumItem kept = *item;
        try {
            picture = qimCreatePicture();
            const int32_t box = 120;
            qimSetPictureProperty(picture, QPP_THUMB_BOX_W, &box, 4);
            qimSetPictureProperty(picture, QPP_THUMB_BOX_H, &box, 4);
            qimSetPictureProperty(picture, QPP_SOURCE_PATH, kept.path, MAX_PATH);
            ResolveShortcut(*item);
            qimSetPictureProperty(picture, QPP_PATH, item->path, MAX_PATH);
            qimSetPictureProperty(picture, QPP_FILE_SIZE, &item->sizeLow, 4);
            if (!s->view)
                qimThrow(QERR_NOOBJECT);
            qimSetViewPicture(s->view, picture);
            decode(s);
            QimBlockInfo* block = nullptr;
            if (qimGetPictureProperty(picture, QPP_THUMB, &block, int32_t(sizeof block)) != int32_t(sizeof block) ||
                !block) {
                std::memcpy(item->path, kept.path, MAX_PATH);
                qimDeletePicture(picture);
                return 0;
            }
            made = block;
            int32_t w = 0, h = 0;
            qimGetPictureProperty(picture, QPP_WIDTH, &w, 4);
            qimGetPictureProperty(picture, QPP_HEIGHT, &h, 4);
            item->imageWidth = uint16_t(w);
            item->imageHeight = uint16_t(h);
            dims[0] = w;
            dims[1] = h;
            std::memcpy(item->path, kept.path, MAX_PATH);
            // Cached under the shortcut's own path, the one a later lookup uses, not the target's.
            s->index->addThumbnail(album, kept.path, made, dims);
        } catch (const lh::win32::StructuredException&) {
            std::memcpy(item->path, kept.path, MAX_PATH);
        } catch (const char*) {
            std::memcpy(item->path, kept.path, MAX_PATH);
        }
    }
    const int32_t boxW = boxProperty(album, ALBUM_PROP_BOX_W), boxH = boxProperty(album, ALBUM_PROP_BOX_H);
    if (cached || made) {
        const double tw = cached ? cachedSize[0] : made->rect.right - made->rect.left,
                     th = cached ? cachedSize[1] : made->rect.bottom - made->rect.top;
        // The larger ratio decides, so both sides fit and the proportions stay: a 160 x 120
        // thumbnail in a 120 x 120 box gives max(1.33, 1), hence 120 x 90. Smaller thumbnails are
        // scaled up the same way.
        const double ratio = std::max(tw / boxW, th / boxH);
        item->thumbWidth = ratio > 0 ? uint16_t(tw / ratio) : uint16_t(boxW);
        item->thumbHeight = ratio > 0 ? uint16_t(th / ratio) : uint16_t(boxH);
    } else {
        item->thumbWidth = uint16_t(boxW);
        item->thumbHeight = uint16_t(boxH);
    }
    if (picture) {
        // Deleting the picture also unbinds it from the decoding view.
        qimDeletePicture(picture);
        if (made)
            qimDeleteBlock(made);
    }
    return 1;
}

// Draws the item's thumbnail centred on (cx, cy) at the size myGetAlbumContent computed, which
// therefore has to run before. Without a cached thumbnail an icon takes its place.
void myDrawThumbnail(Album* album, HDC dc, int32_t cx, int32_t cy, int32_t index) {
    LibraryState* s = state();
    AlbumItem* item = itemAt(album, index);
    if (!item)
        return;
    AlbumItem copy = *item;
    QimBlockInfo* thumb = nullptr;
    QimBlockInfo* icon = nullptr;
    // Declared outside the try block so that, once locked, it stays held until the shared picture
    // is drawn and its rectangle is no longer in use.
    std::unique_lock<std::mutex> typeIconHeld(s->typeIconLock, std::defer_lock);
    try {
        int32_t dims[2];
        thumb = s->index->getThumbnail(album, fileNameOf(copy.path), dims);
        if (!thumb) {
            // An icon file shows its own icon; every other file its type's, the same each time.
            const std::string type = extensionOf(copy.path);
            if (type == "ICO") {
                thumb = icon = iconImage(copy.path);
            } else {
                typeIconHeld.lock();
                QimBlockInfo*& kept = s->typeIcons[type];
                if (!kept)
                    kept = iconImage(copy.path);
                thumb = kept;
            }
        }
        const int32_t w = copy.thumbWidth, h = copy.thumbHeight;
        ResolveShortcut(copy);
        if (thumb && IsVideoFileSupported(copy.path)) {
            if (s->videoFrame) {
                const int e = GetPackedDibExtent(s->videoFrame, nullptr, nullptr);
                HDC mem = CreateCompatibleDC(dc);
                HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
                HGDIOBJ oldBitmap = SelectObject(mem, bitmap);
                HBRUSH brush = CreateSolidBrush(RGB(85, 85, 85));
                HGDIOBJ oldBrush = SelectObject(mem, brush);
                Rectangle(mem, 0, 0, w, h);
                SelectObject(mem, oldBrush);
                const RECT saved = thumb->rect;
                // The rectangle starts e rows down and is 2e rows shorter, leaving room for the
                // strips; with h = 80 and e = 12 the picture is drawn 56 rows high. The old
                // rectangle returns afterwards because the picture may be a shared type icon.
                thumb->rect = RECT{0, e, saved.right - saved.left, saved.bottom - saved.top - e};
                qimDrawBlockEx(mem, thumb, w, h - 2 * e);
                thumb->rect = saved;
                const RECT top{0, 0, w, e}, bottom{0, h - e, w, h};
                DrawDibRegion(mem, &top, s->videoFrame, 0, 0);
                DrawDibRegion(mem, &bottom, s->videoFrame, 0, 0);
                BitBlt(dc, cx - w / 2, cy - h / 2, w, h, mem, 0, 0, SRCCOPY);
                SelectObject(mem, oldBitmap);
                DeleteObject(bitmap);
                DeleteObject(brush);
                DeleteDC(mem);
            }
        } else if (thumb) {
            const int32_t tw = thumb->rect.right - thumb->rect.left, th = thumb->rect.bottom - thumb->rect.top;
            // Placement goes through the rectangle, size through the arguments: with w = 120, h =
            // 90 and a centre of (100, 100) the corner is (40, 55). Right and bottom keep the
            // picture's own size, which a later draw measures again.
            thumb->rect = RECT{cx - w / 2, cy - h / 2, cx - w / 2 + tw, cy - h / 2 + th};
            qimDrawBlockEx(dc, thumb, w, h);
        }
    } catch (const lh::win32::StructuredException&) {
    }
    // A type's picture stays in typeIcons for later draws; the icon file's own picture has no
    // other owner.
    if (icon)
        qimDeleteBlock(icon);
}

}  // extern "C"
