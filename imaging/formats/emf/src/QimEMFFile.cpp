// QimEMFFile: the format plug-in for enhanced and Windows metafiles. Import
// renders the metafile on light grey with a mask of where it drew; the
// information call renders a thumbnail. The plug-in cannot write files.
#include "MetafileRender.h"

#include "qim/qimhelpr.h"
#include "qim/qimplugin.h"

#include <cstring>
#include <string>

namespace {

// The three channels are equal, so the order of red and blue in a COLORREF makes no difference
// here; each is 0xE6, or 230.
constexpr COLORREF kBackground = 0x00E6E6E6;

void setPictureInt(QimPicture* p, int32_t id, int32_t v) { qimSetPictureProperty(p, id, &v, sizeof v); }
void setLayerInt(QimLayer* l, int32_t id, int32_t v) { qimSetLayerProperty(l, id, &v, sizeof v); }

// A null view and a view without a picture end in the same raised code, so callers use the result
// without a check.
QimPicture* pictureOf(QimView* view) {
    QimPicture* picture = view ? qimGetViewPicture(view) : nullptr;
    if (!picture)
        qimThrow(QERR_NOOBJECT);
    return picture;
}

// The buffer starts as zeros and is one byte longer than the length asked for, so the text is
// terminated even when a path fills all 260 bytes.
std::string pathOf(QimPicture* picture) {
    char path[261] = {};
    qimGetPictureProperty(picture, QPP_PATH, path, 260);
    return path;
}

// Render calls delete the metafile they are given, so the picture and its mask each load the file
// anew.
HGLOBAL renderPicture(const std::string& path) {
    auto mf = emf::loadMetafile(path.c_str());
    return mf ? emf::renderOnColour(mf->metafile, {mf->width, mf->height}, kBackground) : nullptr;
}

HGLOBAL renderPictureMask(const std::string& path) {
    auto mf = emf::loadMetafile(path.c_str());
    return mf ? emf::renderMask(mf->metafile, {mf->width, mf->height}) : nullptr;
}

// Frees what it holds when the scope is left, also by a raised code.
struct Held {
    // The two DIBs stay here to the end, also on success; layers and blocks are set to null once
    // handed over, so the destructor skips them.
    HGLOBAL dib = nullptr, mask = nullptr;
    QimLayer* layer = nullptr;
    QimLayer* maskLayer = nullptr;
    QimBlockInfo* block = nullptr;
    ~Held() {
        if (dib)
            GlobalFree(dib);
        if (mask)
            GlobalFree(mask);
        if (maskLayer)
            qimDeleteLayer(maskLayer);
        if (layer)
            qimDeleteLayer(layer);
        if (block)
            qimDeleteBlock(block);
    }
};

}  // namespace

extern "C" {

LH_EXPORT QimPluginInfo* qimIOCompProc(QimPluginInfo* info) {
    if (info) {
        info->version = 1;
        info->extensions = "wmf emf";
    }
    return info;
}

LH_EXPORT int32_t qimImportProc(QimView* view, HANDLE) {
    QimPicture* picture = pictureOf(view);
    std::string path = pathOf(picture);
    Held held;
    held.dib = renderPicture(path);
    held.mask = renderPictureMask(path);
    // Null stands for a failed load, a failed render or a failed lock alike, and all three raise
    // before the picture is changed.
    auto* head = held.dib ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(held.dib)) : nullptr;
    if (!head)
        qimThrow(QERR_NOMEMORY);
    BITMAPINFOHEADER h = *head;
    GlobalUnlock(held.dib);
    setPictureInt(picture, QPP_WIDTH, h.biWidth);
    setPictureInt(picture, QPP_HEIGHT, h.biHeight);
    setPictureInt(picture, QPP_RES_X, h.biXPelsPerMeter);
    setPictureInt(picture, QPP_RES_Y, h.biYPelsPerMeter);
    setPictureInt(picture, QPP_DEPTH, h.biBitCount);
    held.layer = qimDibToLayer(held.dib);
    if (!held.layer)
        qimThrow(QERR_NOMEMORY);
    // A missing mask fails the import: without it the grey background could not be told from what
    // the metafile drew.
    held.maskLayer = held.mask ? qimDibToLayer(held.mask) : nullptr;
    if (!held.maskLayer)
        qimThrow(QERR_NOMEMORY);
    qimSetLayerProperty(held.layer, QLP_MASK, &held.maskLayer, sizeof held.maskLayer);
    held.maskLayer = nullptr;  // the layer owns it now
    setLayerInt(held.layer, QLP_OPACITY, 255);
    setLayerInt(held.layer, QLP_ORIGIN_X, 0);
    setLayerInt(held.layer, QLP_ORIGIN_Y, 0);
    qimInsertLayer(picture, held.layer, 1);
    held.layer = nullptr;
    return 0;
}

LH_EXPORT int32_t qimInfoProc(QimView* view, HANDLE) {
    QimPicture* picture = pictureOf(view);
    auto mf = emf::loadMetafile(pathOf(picture).c_str());
    if (!mf)
        qimThrow(QERR_NOMEMORY);
    SIZE t = emf::thumbnailSize(mf->width, mf->height);
    if (t.cx <= 0 || t.cy <= 0) {
        // No render call has taken the metafile yet, so this exit must delete it itself.
        DeleteEnhMetaFile(mf->metafile);
        qimThrow(QERR_NOMEMORY);
    }
    Held held;
    held.dib = emf::renderOnColour(mf->metafile, t, kBackground);
    auto* p = held.dib ? static_cast<const uint8_t*>(GlobalLock(held.dib)) : nullptr;
    if (!p)
        qimThrow(QERR_NOMEMORY);
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    if (h.biBitCount != 24) {
        GlobalUnlock(held.dib);
        qimThrow(QERR_FORMAT);
    }
    // Rows are padded to whole 32-bit units: 50 pixels are 1200 bits, which makes 38 units or 152
    // bytes.
    std::size_t stride = ((std::size_t(t.cx) * 24 + 31) / 32) * 4;
    held.block = qimCreateBlock(static_cast<int32_t>(sizeof(QimBlockInfo) + stride * std::size_t(t.cy)), 0);
    std::memset(held.block, 0, sizeof(QimBlockInfo));
    held.block->kind = QBK_PIXELS;
    held.block->rect = {0, 0, t.cx, t.cy};
    held.block->depth = 24;
    auto* rows = reinterpret_cast<uint8_t*>(held.block + 1);
    const uint8_t* src = p + h.biSize + std::size_t(h.biClrUsed) * 4;
    // The DIB stores its bottom row first and the block its top row first: with 120 rows, row 0
    // comes from source row 119.
    for (LONG y = 0; y < t.cy; ++y)
        std::memcpy(rows + std::size_t(y) * stride, src + std::size_t(t.cy - 1 - y) * stride, stride);
    GlobalUnlock(held.dib);
    qimSetPictureProperty(picture, QPP_THUMB, &held.block, sizeof held.block);
    held.block = nullptr;
    // Width and height become those of the thumbnail: a 400 x 300 metafile leaves 160 x 120 here.
    setPictureInt(picture, QPP_WIDTH, t.cx);
    setPictureInt(picture, QPP_HEIGHT, t.cy);
    return 0;
}

// Writing metafiles is not offered: refusing keeps the scheduler from replacing the
// user's file with an empty one.
LH_EXPORT int32_t qimExportProc(QimView*, HANDLE) { qimThrow(QERR_FORMAT); }

}  // extern "C"
