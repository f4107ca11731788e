// layers_demo: the editing engine on a photo. Adds a text layer and a turned
// copy of the photo's layer, floats a selection and moves it, turns the
// document right and mirrors it, writing the composite of every step as a
// PNG and the result as a layered ".vlf".
//
//   layers_demo <output folder> [photo]     (without a photo: a drawn one)
#include "editing/DocumentOps.h"
#include "editing/LayerOps.h"
#include "orlo/OrloDLL.h"
#include "pixcraft/Pixcraft.h"
#include "pixwork/Pixwork.h"
#include "win32.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A host folder as the platform layer names it.
std::string windowsPath(const std::string& host) {
    std::string path = host.rfind('/', 0) == 0 ? "Z:" + host : host;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// A 320 x 200 picture: a sky, a sun and a field.
HGLOBAL drawnPhoto() {
    HGLOBAL dib = OrloDibNew(320, 200, 24, 2835, RGB(120, 170, 230));
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* bits = reinterpret_cast<BYTE*>(header + 1);
    const int stride = ((320 * 24 + 31) / 32) * 4;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            BYTE* p = bits + (199 - y) * stride + x * 3;  // y counted from the top
            if (y > 130) {
                p[0] = 40, p[1] = BYTE(120 + (y - 130)), p[2] = 50;
            } else if ((x - 240) * (x - 240) + (y - 50) * (y - 50) < 900) {
                p[0] = 40, p[1] = 210, p[2] = 250;
            }
        }
    GlobalUnlock(dib);
    return dib;
}

bool writeStep(HGLOBAL doc, const std::string& folder, int step, const char* name) {
    char file[64];
    std::snprintf(file, sizeof file, "/step%d_%s.png", step, name);
    HGLOBAL flat = OrloImageCropToDib(doc, -1, nullptr, nullptr);
    bool ok = flat && OrloSaveFile(flat, windowsPath(folder + file).c_str(), 0, nullptr) != 0;
    if (flat)
        GlobalFree(flat);
    std::printf("%s %s%s\n", ok ? "wrote" : "could not write", folder.c_str(), file);
    return ok;
}

// A 1-bit selection mask of w x h with an ellipse set.
HGLOBAL ellipseMask(int w, int h) {
    HGLOBAL mask = OrloDibNew(w, h, 1, 0, RGB(0, 0, 0));
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(mask));
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    table[1] = {255, 255, 255, 0};
    BYTE* bits = reinterpret_cast<BYTE*>(table + header->biClrUsed);
    const int stride = ((w + 31) / 32) * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
            if (dx * dx + dy * dy <= 1.0)
                bits[y * stride + (x >> 3)] = BYTE(bits[y * stride + (x >> 3)] | (0x80 >> (x & 7)));
        }
    GlobalUnlock(mask);
    return mask;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: layers_demo <output folder> [photo]\n");
        return 2;
    }
    const std::string folder = argv[1];
    HGLOBAL doc = argc > 2 ? OrloOpenFileAsImage(windowsPath(argv[2]).c_str(), 0, nullptr)
                           : OrloDibConvertToImage(drawnPhoto());
    if (!doc) {
        std::fprintf(stderr, "layers_demo: cannot open the photo\n");
        return 1;
    }
    int height = 0, width = 0;
    GetImageSize(doc, &height, &width);
    int step = 0;
    bool ok = writeStep(doc, folder, ++step, "photo");

    // A text layer: the text object's rendering in its colour, at the top left.
    LOGFONTA font{};
    font.lfHeight = -28;
    font.lfWeight = FW_BOLD;
    std::strcpy(font.lfFaceName, "Arial");
    HGLOBAL text = OrloTextNew(12, 10, "Summer", 20, &font, RGB(250, 250, 250));
    RECT place{};
    HGLOBAL textMask = text ? OrloTextToMask(text, height, &place) : nullptr;
    if (textMask) {
        HGLOBAL ink = OrloDibNew(place.right - place.left, place.bottom - place.top, 24, 2835, RGB(250, 250, 250));
        if (InsertLayer(doc, ink, textMask, 0) == kInsertDone) {
            tagLAYER* layer = RefLayer(doc, 0);
            layer->text = OrloFieldFromHandle(text);
            layer->type = ORLO_LAYER_LIVETEXT;
            layer->x = place.left;
            layer->y = height - place.bottom;
            ReleaseRefImage(doc);
            text = nullptr;
        }
    }
    if (text)
        OrloTextDelete(text);
    ok &= writeStep(doc, folder, ++step, "text");

    // A turned, smaller copy of the photo's layer, centred.
    tagLAYER* photo = RefLayer(doc, GetLayerCount(doc) - 1);
    HGLOBAL small = photo ? OrloDibResample(OrloHandleFromField(photo->image), width / 4, height / 4) : nullptr;
    ReleaseRefImage(doc);
    HGLOBAL turned = small ? ProcessExactRotate(small, 90) : nullptr;
    if (small)
        GlobalFree(small);
    if (turned)
        InsertLayerCentred(doc, 1, turned, nullptr);
    ok &= writeStep(doc, folder, ++step, "turned_copy");

    // The sun lifted out of the photo and moved left.
    const int photoIndex = GetLayerCount(doc) - 1;
    {
        auto* li = static_cast<LayeredImage*>(GlobalLock(doc));
        li->activeLayer = photoIndex;
        li->selectionRect = {width * 3 / 4 - 36, 14, width * 3 / 4 + 36, 86};
        li->selectionMask = OrloFieldFromHandle(ellipseMask(72, 72));
        li->selectionKind = 2;
        GlobalUnlock(doc);
    }
    FloatSelection(doc);
    if (tagLAYER* floating = RefLayer(doc, FindFloatLayer(doc))) {
        floating->x -= width / 2;
        ReleaseRefImage(doc);
    }
    ok &= writeStep(doc, folder, ++step, "floated");

    RotateFlipDocument(doc, kTurnRight);
    ok &= writeStep(doc, folder, ++step, "turned_right");
    RotateFlipDocument(doc, kMirror);
    ok &= writeStep(doc, folder, ++step, "mirrored");

    const std::string layered = folder + "/layers_demo.vlf";
    bool saved = OrloSaveFileAsImage(doc, windowsPath(layered).c_str(), 0, nullptr) != 0;
    std::printf("%s %s\n", saved ? "wrote" : "could not write", layered.c_str());
    OrloImageDelete(doc);
    return ok && saved ? 0 : 1;
}
