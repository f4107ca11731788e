// Helpers shared by the plug-in's tests: sandbox files, a picture in a view,
// running the entry points on a path, pixels of layers and thumbnails, and
// the independent command-line tools.
#pragma once

#include "QimExif.h"
#include "qim/qimengin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fmttest {

using Bytes = std::vector<uint8_t>;

inline std::string hostDir() {
    const char* sandbox = std::getenv("LH_SANDBOX");
    std::string dir = std::string(sandbox ? sandbox : "/tmp") + "/formats";
    std::filesystem::create_directories(dir);
    return dir;
}
inline std::string hostPath(const std::string& name) { return hostDir() + "/" + name; }
inline std::string winPath(const std::string& name) {
    std::string p = "Z:" + hostPath(name);
    for (char& c : p)
        if (c == '/')
            c = '\\';
    return p;
}

inline void writeFile(const std::string& name, const Bytes& data) {
    std::ofstream(hostPath(name), std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}
inline Bytes readFile(const std::string& name) {
    std::ifstream in(hostPath(name), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a shell command; answers its exit status and collects its output.
inline int run(const std::string& command, std::string* output = nullptr) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    const int status = pclose(p);
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
inline bool haveTool(const char* name) { return run(std::string("command -v ") + name + " >/dev/null") == 0; }
#define REQUIRE_TOOL(name)                                        \
    do {                                                          \
        if (!fmttest::haveTool(name))                             \
            GTEST_SKIP() << name << " is not installed";          \
    } while (0)

inline uint32_t raised(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const lh::win32::StructuredException& e) {
        return e.code();
    }
    return 0;
}

// A picture in a view; the view proc records progress and can ask to abort.
struct Session {
    QimPicture* picture = qimCreatePicture();
    QimView* view = qimCreateView(nullptr, nullptr);
    int abortAfter = -1;  // abort polls answered 0 before the first 1; -1 never
    int abortPolls = 0;
    std::vector<int32_t> percents;
    std::vector<QimIORecord> rows;
    bool prepared = false;

    Session() {
        qimSetViewPicture(view, picture);
        qimSetViewProc(view, &Session::proc, reinterpret_cast<uintptr_t>(this));
    }
    ~Session() {
        dropThumbnail();
        qimDestroyView(view);
        qimDeletePicture(picture);
    }
    void setPath(const std::string& name) {
        const std::string p = winPath(name);
        qimSetPictureProperty(picture, QPP_PATH, p.c_str(), int32_t(p.size() + 1));
    }
    QimBlockInfo* thumbnail() const {
        QimBlockInfo* b = nullptr;
        qimGetPictureProperty(picture, QPP_THUMB, &b, int32_t(sizeof b));
        return b;
    }
    void dropThumbnail() {
        qimDeleteBlock(thumbnail());
        qimSetPictureProperty(picture, QPP_THUMB, nullptr, 0);
    }
    int32_t pictureInt(int32_t id) const {
        int32_t v = 0;
        qimGetPictureProperty(picture, id, &v, 4);
        return v;
    }
    std::string pictureText(int32_t id) const {
        std::string s(size_t(std::max(qimGetPictureProperty(picture, id, nullptr, 0), 0)), '\0');
        qimGetPictureProperty(picture, id, s.data(), int32_t(s.size()));
        if (!s.empty() && s.back() == '\0')
            s.pop_back();
        return s;
    }
    QimLayer* layer() const { return qimGetLayer(picture, 1); }

    // Opens the named sandbox file and runs an entry point on it.
    uint32_t import(const std::string& name) { return call(name, qimImportProc, false); }
    uint32_t info(const std::string& name) { return call(name, qimInfoProc, false); }
    uint32_t exportTo(const std::string& name) {
        std::filesystem::remove(hostPath(name));
        return call(name, qimExportProc, true);
    }

private:
    uint32_t call(const std::string& name, int32_t (*entry)(QimView*, HANDLE), bool create) {
        setPath(name);
        HANDLE f = create ? qimFileCreate(winPath(name).c_str(), 14) : qimFileOpen(winPath(name).c_str(), 5);
        const uint32_t code = raised([&] { entry(view, f); });
        qimFileClose(f);
        return code;
    }
    static int32_t proc(QimView*, uint32_t msg, void* record, uintptr_t user) {
        auto* s = reinterpret_cast<Session*>(user);
        if (msg == QVM_ABORT)
            return s->abortAfter >= 0 && s->abortPolls++ >= s->abortAfter ? 1 : 0;
        if (msg == QVM_IO) {
            auto* r = static_cast<QimIORecord*>(record);
            if (r->kind == QIO_PERCENT)
                s->percents.push_back(r->percent);
            else if (r->kind == QIO_PREPARE)
                s->prepared = true;
            else
                s->rows.push_back(*r);
        }
        return 0;
    }
};

inline int32_t layerInt(QimLayer* l, int32_t id) {
    int32_t v = 0;
    qimGetLayerProperty(l, id, &v, 4);
    return v;
}

// Pixel (x, y) of a layer: its bytes per pixel (1, 3 or 6), in tile order.
inline Bytes layerPixel(QimLayer* l, int x, int y) {
    QimBlockInfo* b = qimLockBlockByPos(l, x, y, 0);
    const int bpp = b->depth <= 8 ? 1 : int(b->depth) / 8;
    const int bw = b->rect.right - b->rect.left;
    const uint8_t* p = qimBlockPixels(b) + ((y - b->rect.top) * bw + (x - b->rect.left)) * bpp;
    Bytes v(p, p + bpp);
    qimUnlockBlock(b);
    return v;
}

// Pixel (x, y) of a 24-bit thumbnail block: blue, green, red.
inline Bytes thumbPixel(QimBlockInfo* b, int x, int y) {
    const int w = b->rect.right - b->rect.left;
    const int stride = (w * 3 + 3) & ~3;
    const uint8_t* p = qimBlockPixels(b) + y * stride + x * 3;
    return Bytes(p, p + 3);
}

// A layer of the given size and depth filled by pixel(x, y, channel).
inline QimLayer* makeLayer(int w, int h, int depth, const std::function<uint8_t(int, int, int)>& pixel) {
    QimLayer* l = qimCreateLayer();
    for (auto [id, v] : {std::pair{QLP_WIDTH, w}, {QLP_HEIGHT, h}, {QLP_DEPTH, depth}, {QLP_OPACITY, 255}})
        qimSetLayerProperty(l, id, &v, 4);
    qimCreateTiledBlocks(l, uint32_t(depth));
    const int bpp = depth <= 8 ? 1 : depth / 8;
    for (int i = 0;; ++i) {
        QimBlockInfo* b = qimLockBlockByIndex(l, i);
        if (!b)
            break;
        const int bw = b->rect.right - b->rect.left;
        for (int y = b->rect.top; y < b->rect.bottom; ++y)
            for (int x = b->rect.left; x < b->rect.right; ++x)
                for (int c = 0; c < bpp; ++c)
                    qimBlockPixels(b)[((y - b->rect.top) * bw + (x - b->rect.left)) * bpp + c] = pixel(x, y, c);
        qimUnlockBlock(b);
    }
    return l;
}

// Puts a layer into the session's picture as its only layer, with the
// picture's size and depth set to match.
inline void useLayer(Session& s, QimLayer* l, int depth) {
    qimInsertLayer(s.picture, l, 1);
    const int32_t w = layerInt(l, QLP_WIDTH), h = layerInt(l, QLP_HEIGHT);
    qimSetPictureProperty(s.picture, QPP_WIDTH, &w, 4);
    qimSetPictureProperty(s.picture, QPP_HEIGHT, &h, 4);
    qimSetPictureProperty(s.picture, QPP_DEPTH, &depth, 4);
}

// A binary PPM (P6) or PGM (P5) for cjpeg.
inline Bytes netpbm(int w, int h, int channels, const std::function<uint8_t(int, int, int)>& pixel) {
    const std::string head = (channels == 3 ? "P6\n" : "P5\n") + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    Bytes out(head.begin(), head.end());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                out.push_back(pixel(x, y, c));
    return out;
}

// A smooth test pattern that survives JPEG coding.
inline uint8_t gradient(int x, int y, int c) { return uint8_t((x * 2 + y + c * 60) & 0xFF); }

}  // namespace fmttest
