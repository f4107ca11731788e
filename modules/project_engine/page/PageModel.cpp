/*
 * Works on the layers of a page: it takes apart and rebuilds layer names made of fields joined by
 * //, finds slots, masks and captions by number, inserts and removes layers, and mirrors, zooms
 * and turns a layer's picture together with its mask. Functions given a page handle lock it
 * through PageLock for their own duration and use its clamped layer count. The list of layer
 * sources is kept apart from the page, with the entry for layer i at position i + 1. Inserting or
 * removing a layer here changes only the page block, so the caller must change the list to match.
 * The content folder is the one piece of state shared between calls.
 */
#include "project_engine/PageModel.h"

#include "PageLock_p.h"
#include "project_engine/LayerInfoList.h"
#include "project_engine/ModuleFolders.h"
#include "dib/PackedDib.h"
#include "pixwork/Pixwork.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool startsWithNoCase(const char* text, const char* prefix) {
    return text && strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Everything before the first //, or the whole name when there is no separator.
std::string firstField(const char* name) {
    if (!name)
        return {};
    const char* sep = std::strstr(name, "//");
    return sep ? std::string(name, sep) : std::string(name);
}

// Empty until SetContentFolder gives a folder; while it is empty, GetContentFolder derives one
// from the program's folder.
std::string g_contentFolder;

bool isUnderContentFolder(const char* path, const char* last) {
    if (!path || !*path)
        return false;
    char contents[MAX_PATH];
    if (!GetContentFolder(contents))
        return false;
    char folder[MAX_PATH * 2];
    std::snprintf(folder, sizeof folder, "%s%s\\%s", contents, "Project", last);
    return startsWithNoCase(path, folder);
}

// Layers count from 0 and list entries from 1, hence index + 1. A missing list or an index outside
// it gives null, which the path tests take as no match.
const char* layerSource(const LayerInfoList* list, int index) {
    const LayerInfoNode* node = list && index >= 0 && index < list->Count() ? list->GetAt(index + 1) : nullptr;
    return node ? node->sourcePath : nullptr;
}

void freeLayerHandles(tagLAYER& layer) {
    if (layer.image)
        GlobalFree(OrloHandleFromField(layer.image));
    if (layer.mask)
        GlobalFree(OrloHandleFromField(layer.mask));
    if (layer.text)
        OrloTextDelete(OrloHandleFromField(layer.text));
    // Clearing the fields keeps the freed handles from being used or freed again through this
    // layer.
    layer.image = layer.mask = layer.text = 0;
}

// Returns the lowest matching index, or -1 when nothing matches or the page cannot be locked.
int findByPrefix(HGLOBAL page, const char* prefix, int number) {
    PageLock p(page);
    if (!p)
        return -1;
    for (int i = 0; i < p.count(); ++i)
        if (NameHasSlot(p->layers[i].name, prefix, number))
            return i;
    return -1;
}

// Mirrors a 8- or 24-bit DIB left to right into a new copy.
HGLOBAL mirrorDib(HGLOBAL dib) {
    HGLOBAL copy = OrloDibDuplicate(dib);
    DibView v(copy);
    // A DIB of another depth comes back as an unmirrored copy, so the caller still gets a new
    // handle; null means the copy failed.
    if (!v || (v.bitCount != 8 && v.bitCount != 24))
        return copy;
    const int px = v.bitCount / 8;
    for (int y = 0; y < v.height; ++y) {
        BYTE* row = v.row(y);
        // Swaps inward from both ends: at width 5, columns 0 and 4, then 1 and 3, while column 2
        // stays.
        for (int a = 0, b = v.width - 1; a < b; ++a, --b)
            for (int k = 0; k < px; ++k)
                std::swap(row[a * px + k], row[b * px + k]);
    }
    return copy;
}

// Zoom resampling: the smaller side is scaled and the other follows the
// source's aspect, neither below one pixel.
HGLOBAL zoomDib(HGLOBAL dib, double zoom) {
    int w = 0, h = 0;
    if (!OrloDibGetSize(dib, &w, &h) || w <= 0 || h <= 0)
        return nullptr;
    int nw, nh;
    // The longer side is worked out from the rounded shorter one, which keeps the aspect even at
    // tiny sizes. 300 x 200 at 0.5 gives 150 x 100, but 1000 x 3 at 0.1 gives 333 x 1, because the
    // height cannot drop below 1.
    if (w <= h) {
        nw = std::max(1, int(w * zoom));
        nh = std::max(1, int(double(nw) * h / w));
    } else {
        nh = std::max(1, int(h * zoom));
        nw = std::max(1, int(double(nh) * w / h));
    }
    // The product is taken in 64 bits so that two large sides cannot overflow before the limit is
    // tested.
    if (nw > kDibMaxDimension || nh > kDibMaxDimension || int64_t(nw) * nh > kDibMaxPixels)
        return nullptr;
    return OrloDibResampleHQ(dib, nw, nh);
}

HGLOBAL rotateDib(HGLOBAL dib, int degrees, COLORREF fill) {
    // Brings the angle into 0 to 359, so -90 becomes 270. Multiples of 90 take the exact path,
    // which needs no fill colour; other angles leave corners that do.
    degrees %= 360;
    if (degrees < 0)
        degrees += 360;
    if (degrees % 90 == 0)
        return ProcessExactRotate(dib, degrees);
    return ProcessRotate(dib, degrees, fill);
}

// One step of the transform: replaces *dib by step(*dib), freeing the
// intermediate copy; false when the step failed.
template <class Step>
bool applyStep(HGLOBAL* dib, bool owned, Step step) {
    // A null DIB counts as done, which lets a layer without a mask run through the same chain as
    // its picture.
    if (!*dib)
        return true;
    HGLOBAL next = step(*dib);
    // The input is freed whether or not the step worked, and *dib then holds the result or null,
    // so the caller's clean-up cannot free it twice.
    if (owned)
        GlobalFree(*dib);
    *dib = next;
    return next != nullptr;
}

bool hasExtensionNoCase(const char* path, const char* ext) {
    std::size_t n = std::strlen(path), e = std::strlen(ext);
    return n >= e && strcasecmp(path + n - e, ext) == 0;
}

}  // namespace

// Fields that are absent stay empty, and the last one takes all remaining text, further separators
// included. A//2////B splits into A, 2, an empty field, B and an empty field.
LayerNameFields SplitLayerName(const char* name) {
    LayerNameFields out;
    if (!name)
        return out;
    const char* p = name;
    for (int i = 0; i < kLayerNameFieldCount; ++i) {
        const char* sep = i + 1 < kLayerNameFieldCount ? std::strstr(p, "//") : nullptr;
        if (!sep) {
            out[i] = p;
            break;
        }
        out[i].assign(p, sep);
        p = sep + 2;
    }
    return out;
}

// All four separators are written even for empty fields, and text beyond kLayerNameSize is cut, so
// out must have that size. It may be the buffer the fields were split from, since they hold
// copies.
void JoinLayerName(const LayerNameFields& fields, char* out) {
    std::snprintf(out, kLayerNameSize, "%s//%s//%s//%s//%s", fields[0].c_str(), fields[1].c_str(), fields[2].c_str(),
                  fields[3].c_str(), fields[4].c_str());
}

// Reads the second field. Empty, non-numeric or out-of-range text gives -1, while text after the
// digits is ignored: 12ab gives 12.
int GetLayerNameNumber(const char* name) {
    const std::string f = SplitLayerName(name)[1];
    if (f.empty())
        return -1;
    char* end = nullptr;
    long v = std::strtol(f.c_str(), &end, 10);
    if (end == f.c_str() || v < -1 || v > 0x7FFFFFFF)
        return -1;
    return int(v);
}

// A negative number empties the field. The name is rebuilt in place, so its buffer must hold
// kLayerNameSize characters.
void SetLayerNameNumber(char* name, int number) {
    LayerNameFields f = SplitLayerName(name);
    f[1] = number >= 0 ? std::to_string(number) : std::string();
    JoinLayerName(f, name);
}

// The extra character exists to catch trailing text: 1,2,3,4 converts four items and passes,
// 1,2,3,4x converts five and is refused. The outputs are written only on success.
bool ParseSlotRect(const std::string& field, int* x, int* y, int* w, int* h) {
    int v[4];
    char extra;
    if (std::sscanf(field.c_str(), "%d,%d,%d,%d%c", &v[0], &v[1], &v[2], &v[3], &extra) != 4)
        return false;
    *x = v[0];
    *y = v[1];
    *w = v[2];
    *h = v[3];
    return true;
}

int IsPhotoSlotName(const char* name) { return startsWithNoCase(name, kPhotoSlotPrefix); }
int IsMaskName(const char* name) { return startsWithNoCase(name, kMaskPrefix); }
int IsCaptionName(const char* name) { return startsWithNoCase(name, kCaptionPrefix); }
// Unlike the three prefix tests above, the whole first field has to match.
int IsBackgroundName(const char* name) { return name && strcasecmp(firstField(name).c_str(), kBackgroundName) == 0; }

// The number must follow the prefix at once, except that a caption may have a hyphen between. At
// most two digits are read, so the result lies in 0 to 99, or is -1.
int SlotNumberOf(const char* name) {
    std::size_t skip;
    if (IsPhotoSlotName(name))
        skip = std::strlen(kPhotoSlotPrefix);
    else if (IsMaskName(name))
        skip = std::strlen(kMaskPrefix);
    else if (IsCaptionName(name))
        skip = std::strlen(kCaptionPrefix) + (name[std::strlen(kCaptionPrefix)] == '-' ? 1 : 0);
    else
        return -1;
    const char* p = name + skip;
    if (!std::isdigit(static_cast<unsigned char>(p[0])))
        return -1;
    int n = p[0] - '0';
    if (std::isdigit(static_cast<unsigned char>(p[1])))
        n = n * 10 + (p[1] - '0');
    return n;
}

bool NameHasSlot(const char* name, const char* prefix, int number) {
    if (!name || number < 0)
        return false;
    char want[64];
    std::snprintf(want, sizeof want, "%s%d", prefix, number);
    if (!startsWithNoCase(name, want))
        return false;
    // The next character must not be a digit, or a search for slot 1 would also find slot 12.
    return !std::isdigit(static_cast<unsigned char>(name[std::strlen(want)]));
}

// The folder has to end in a backslash, because isUnderContentFolder appends to it directly. Null
// returns to the folder derived from the program's.
void SetContentFolder(const char* folder) { g_contentFolder = folder ? folder : ""; }

int GetContentFolder(char* out) {
    if (!out)
        return 0;
    if (!g_contentFolder.empty()) {
        std::snprintf(out, MAX_PATH, "%s", g_contentFolder.c_str());
        return 1;
    }
    char program[MAX_PATH];
    if (!GetProgramDir(program))
        return 0;
    std::snprintf(out, MAX_PATH, "%.*sContents\\", MAX_PATH - 10, program);
    return 1;
}

int IsFramePath(const char* sourcePath) { return isUnderContentFolder(sourcePath, "Frames"); }
int IsEdgePath(const char* sourcePath) { return isUnderContentFolder(sourcePath, "Edges"); }

// The copy shares its picture, mask and text handles with the page, so they must not be freed
// through both.
int CopyLayeredImageBlock(HGLOBAL page, LayeredImage* destination) {
    if (!page || !destination)
        return 0;
    PageLock p(page);
    if (!p)
        return 0;
    std::memcpy(destination, p.get(), sizeof(LayeredImage));
    return 1;
}

int GetLayerBounds(HGLOBAL page, RECT* bounds, int index) {
    PageLock p(page);
    if (!p || !bounds)
        return 0;
    // An index outside the page stands for the active layer.
    if (index < 0 || index >= p.count())
        index = p->activeLayer;
    if (index < 0 || index >= p.count())
        return 0;
    const tagLAYER& l = p->layers[index];
    int w = 0, h = 0;
    OrloDibGetSize(OrloHandleFromField(l.image), &w, &h);
    bounds->left = l.x;
    bounds->right = l.x + w;
    // Layer y counts up from the bottom of the page, while the rectangle counts down from the top:
    // page height 600, y 100 and picture height 200 give bottom 500 and top 300.
    bounds->bottom = p->height - l.y;
    bounds->top = bounds->bottom - h;
    return 1;
}

// On success the page holds the layer's handles; on -1, when the page is full or cannot be locked,
// they remain the caller's to free. A position outside the page is moved to the nearest end. The
// active layer index is not adjusted, so it may point at a different layer afterwards.
int InsertImageLayer(const tagLAYER& layer, HGLOBAL page, int position) {
    PageLock p(page);
    if (!p || p.count() >= kOrloMaxLayers)
        return -1;
    const int count = p.count();
    if (position >= count)
        position = count;
    if (position < 0)
        position = 0;
    std::memmove(&p->layers[position + 1], &p->layers[position], sizeof(tagLAYER) * (count - position));
    p->layers[position] = layer;
    p->layerCount = count + 1;
    return position;
}

int RemoveImageLayer(HGLOBAL page, int index) {
    PageLock p(page);
    if (!p || p.count() == 0)
        return 0;
    const int count = p.count();
    // An index outside the page is not refused: it removes the first or the last layer.
    index = std::clamp(index, 0, count - 1);
    freeLayerHandles(p->layers[index]);
    std::memmove(&p->layers[index], &p->layers[index + 1], sizeof(tagLAYER) * (count - 1 - index));
    // After the shift the last place still holds a copy of the layer moved down; clearing it
    // leaves no second reference to those handles.
    std::memset(&p->layers[count - 1], 0, sizeof(tagLAYER));
    p->layerCount = count - 1;
    if (p->activeLayer >= p->layerCount)
        p->activeLayer = std::max(0, p->layerCount - 1);
    return 1;
}

int FindPhotoSlot(HGLOBAL page, int number) { return findByPrefix(page, kPhotoSlotPrefix, number); }
int FindMask(HGLOBAL page, int number) { return findByPrefix(page, kMaskPrefix, number); }
// Looks only for the form with a hyphen before the number, although SlotNumberOf reads captions
// without one too.
int FindCaption(HGLOBAL page, int number) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%s-", kCaptionPrefix);
    return findByPrefix(page, prefix, number);
}

int IsUnselectableLayer(HGLOBAL page, const LayerInfoList* list, int index) {
    PageLock p(page);
    if (!p)
        return 1;
    if (index < 0 || index >= p.count())
        index = p->activeLayer;
    if (index < 0 || index >= p.count())
        return 1;
    const tagLAYER& l = p->layers[index];
    if (l.type == ORLO_LAYER_MASKSHAPE || IsBackgroundName(l.name) || IsMaskName(l.name))
        return 1;
    const char* source = layerSource(list, index);
    // A frame or edge can be selected only when the layer just before it in the array is a mask;
    // at index 0 there is no such layer.
    if (IsFramePath(source) || IsEdgePath(source))
        return index == 0 || !IsMaskName(p->layers[index - 1].name) ? 1 : 0;
    return 0;
}

int IsSlotEmpty(HGLOBAL page, const LayerInfoList* list, int index) {
    PageLock p(page);
    if (!p)
        return 1;
    int bottomMask = -1;
    // Runs to the end without stopping, so the mask with the highest index is the one kept.
    for (int i = 0; i < p.count(); ++i)
        if (IsMaskName(p->layers[i].name))
            bottomMask = i;
    if (bottomMask < 0)
        return 1;
    // Slot masks always come from the layout page file, so their source is
    // the layout's; the layer under the mask would be the slot itself once
    // filled, and would make that slot look empty forever.
    const char* templ = layerSource(list, bottomMask);
    const char* mine = layerSource(list, index);
    // When either source is unknown the slot counts as empty.
    if (!templ || !mine)
        return 1;
    return std::strcmp(templ, mine) == 0 ? 1 : 0;
}

// Returns -1 only when the page cannot be locked; a page without layers gives 0, so the result
// alone does not prove that a layer exists.
int SetDefaultActiveLayer(HGLOBAL page) {
    PageLock p(page);
    if (!p)
        return -1;
    p->activeLayer = 0;
    for (int i = 0; i < p.count(); ++i)
        if (strcasecmp(firstField(p->layers[i].name).c_str(), "My Photo-1") == 0) {
            p->activeLayer = i;
            break;
        }
    return p->activeLayer;
}

int NormalizeLayerNames(HGLOBAL page) {
    PageLock p(page);
    if (!p)
        return 0;
    int first = -1;
    for (int i = 0; i < p.count() && first < 0; ++i)
        if (strcasecmp(firstField(p->layers[i].name).c_str(), "My Photo-1") == 0)
            first = i;
    // A page without a My Photo-1 layer is left wholly unchanged.
    if (first < 0)
        return 0;
    p->reserved44 = -1;
    p->activeLayer = first;
    for (int i = 0; i < p.count(); ++i) {
        tagLAYER& l = p->layers[i];
        // Forces an end to the name, because splitting it reads up to a terminator.
        l.name[sizeof l.name - 1] = '\0';
        LayerNameFields f = SplitLayerName(l.name);
        if (IsPhotoSlotName(l.name) || IsCaptionName(l.name)) {
            int w = 0, h = 0;
            OrloDibGetSize(OrloHandleFromField(l.image), &w, &h);
            f[3] = kSlotKindNoDelete;
            char rect[64];
            std::snprintf(rect, sizeof rect, "%d,%d,%d,%d", l.x, l.y, w, h);
            f[4] = rect;
            if (IsPhotoSlotName(l.name))
                l.visible = 1;
        } else if (IsMaskName(l.name) || strcasecmp(f[0].c_str(), kBackgroundName) == 0) {
            f[3] = kSlotKindContent;
            if (IsMaskName(l.name))
                l.visible = 1;
        } else {
            // Names of other layers are not rebuilt, so they keep whatever fields they had.
            continue;
        }
        JoinLayerName(f, l.name);
    }
    return 1;
}

void ClampLayerPosition(const LayeredImage& page, tagLAYER& layer) {
    int w = 0, h = 0;
    OrloDibGetSize(OrloHandleFromField(layer.image), &w, &h);
    // Keeps at least 10 pixels of the layer over the page: page width 800 and layer width 200
    // allow x from -190 to 790. When page and layer are so small that the two limits cross, min
    // and max put them back in order, as std::clamp requires: widths 8 and 5 give -2 to 5.
    layer.x = std::clamp(layer.x, std::min(10 - w, page.width - 10), std::max(10 - w, page.width - 10));
    layer.y = std::clamp(layer.y, std::min(10 - h, page.height - 10), std::max(10 - h, page.height - 10));
}

int TransformLayerDib(const LayerInfoNode& node, HGLOBAL picture, HGLOBAL mask, HGLOBAL* outPicture,
                      HGLOBAL* outMask) {
    if (!picture || !outPicture || !outMask)
        return 0;
    // Every step works on copies, so a failure never frees the caller's DIBs.
    HGLOBAL pic = OrloDibDuplicate(picture);
    HGLOBAL msk = mask ? OrloDibDuplicate(mask) : nullptr;
    // A mask that was given but could not be copied is a failure; otherwise the picture would come
    // back without it.
    bool ok = pic && (!mask || msk);
    // The order is fixed: mirror, zoom, then turn. Picture and mask take the same steps so that
    // they keep matching in size.
    if (ok && node.mirrored == 1)
        ok = applyStep(&pic, true, mirrorDib) && applyStep(&msk, true, mirrorDib);
    // Zoom is skipped for layers whose source is an EMF file, and for a factor that is 1, zero or
    // negative.
    if (ok && node.zoom != 1.0 && node.zoom > 0.0 && !hasExtensionNoCase(node.sourcePath, ".EMF")) {
        auto zoom = [&](HGLOBAL d) { return zoomDib(d, node.zoom); };
        ok = applyStep(&pic, true, zoom) && applyStep(&msk, true, zoom);
    }
    // The corners uncovered by a turn are filled with white in the picture and with 0 in the mask.
    if (ok && node.rotation % 360 != 0)
        ok = applyStep(&pic, true, [&](HGLOBAL d) { return rotateDib(d, node.rotation, RGB(255, 255, 255)); }) &&
             applyStep(&msk, true, [&](HGLOBAL d) { return rotateDib(d, node.rotation, 0); });
    // A failed step has already set its handle to null, so only copies that still exist are freed.
    // The outputs are not touched.
    if (!ok) {
        if (pic)
            GlobalFree(pic);
        if (msk)
            GlobalFree(msk);
        return 0;
    }
    *outPicture = pic;
    *outMask = msk;
    // Both results belong to the caller; the mask is null when none was passed in.
    return 1;
}
