// Clip art from Windows metafiles (".emf", placeable or plain ".wmf") turned into
// the 24-bit image and 8-bit mask every layer is made of, at any pixel size.
//
// The metafile is played anti-aliased: its shape records are redrawn as
// smoothed paths with the DC's pen and brush converted. Transparency comes
// from two renderings, on white and on black; the mask is derived from their
// difference. Files are read from strangers: a Windows metafile whose header
// is not of type 1 or 2, or that is shorter than its header says, is refused.
// The drawing library must be started by the host before a shape renders.
#pragma once

#include "metaplay/SmoothPlayback.h"
#include "win32.h"

#include <cstddef>

// A device-dependent bitmap (not selected into a DC) read back as a packed DIB
// in movable memory (header, colour table, rows and 10 spare bytes; the
// caller frees it), through `dc` or the screen's DC, with `palette` selected
// and realised when given. `depth` 0 keeps the bitmap's planes x bits, 16
// bits becoming 24; 1, 4, 8 or 24 read it at that depth. Colour count as the
// table holds, resolution from the DC's horizontal dots per inch. Null
// without a bitmap or when it cannot be read.
HGLOBAL DdbToPackedDib(HBITMAP bitmap, HPALETTE palette, HDC dc = nullptr, int depth = 0);

class MetafileShape {
public:
    // Longest path kept, with its terminating zero; a longer one is refused.
    static constexpr std::size_t kMaxPath = 260;

    MetafileShape();
    virtual ~MetafileShape();
    MetafileShape(const MetafileShape&) = delete;
    MetafileShape& operator=(const MetafileShape&) = delete;

    // Loads an enhanced or Windows metafile. The same path again changes
    // nothing; any other path marks the cache dirty, even when it fails.
    void Load(const char* path);
    // The metafile's size in its reference pixels: 1, or 0 without a metafile.
    int GetNativeSize(SIZE* size) const;
    // A new copy of the 24-bit image at that size (the caller frees it), or null.
    HGLOBAL GetImage(int width, int height);
    // A new copy of the 8-bit mask of the last rendering, or null.
    HGLOBAL GetMask();
    // Renders the cache at the stored size: 1, or 0 leaving the old cache.
    int Render();

    // A copy of a packed DIB: header, colour table and rows, plus 10 spare bytes.
    static HGLOBAL DuplicateDib(HGLOBAL dib);
    // The bitmap (not selected into `dc`) as a packed DIB, or null.
    static HGLOBAL BitmapToDib(HDC dc, HBITMAP bitmap, HPALETTE palette);
    // Combines a rendering on white and one on black (24-bit, same size) into
    // a new image and mask: 1, or 0 when they do not match.
    static int CombinePasses(HGLOBAL white, HGLOBAL black, HGLOBAL* image, HGLOBAL* mask);

    const char* path() const { return path_; }
    bool dirty() const { return dirty_ != 0; }
    bool hasMetafile() const { return metafile_ != nullptr; }

    // What the record callback works with while the metafile plays.
    using Playback = lh::metaplay::PlaybackContext;

protected:
    // Plays the metafile onto `dc` at the size last asked for, as each of the
    // two passes does, with the record callback redrawing shapes smoothed.
    void playInto(HDC dc);
    int renderWidth() const { return width_; }
    int renderHeight() const { return height_; }

private:
    void setCache(HGLOBAL image, HGLOBAL mask);

    char path_[kMaxPath] = {};
    int width_ = 0;
    int height_ = 0;
    HENHMETAFILE metafile_ = nullptr;
    HGLOBAL image_ = nullptr;
    HGLOBAL mask_ = nullptr;
    int dirty_ = 1;
    Playback playback_;
};
