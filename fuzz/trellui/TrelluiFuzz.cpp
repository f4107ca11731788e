/*
 * Drives the skin library at three depths: the layout parser alone, the picture decoder with its
 * drawing routines, and a whole skin loaded from files and shown in windows. The first two work on
 * the bytes in memory, while the last writes temporary files because the library takes paths.
 * Refused input returns 0, and an abort marks a result that contradicts itself.
 */
#include "TrelluiFuzz.h"

#include "Layout.h"
#include "Pixmap.h"
#include "trellui/Trellui.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace trl::fuzz {

namespace {

// Writes the bytes to a private file and answers its Windows path.
std::string writeFile(const char* name, const uint8_t* data, size_t size) {
    const char* dir = std::getenv("LH_TEMP_DIR");
    // The process id and a fixed suffix make the name, so each run overwrites the file of the run
    // before.
    std::string host = std::string(dir && *dir ? dir : "/tmp") + "/trl-fuzz-" + std::to_string(getpid()) + name;
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f)
        return {};
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string windows = "Z:" + host;
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    return windows;
}

}  // namespace

int LayoutReader(const uint8_t* data, size_t size) {
    std::string error;
    auto layout = parseLayout(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!layout) {
        if (error.empty())
            std::abort();  // a refusal always says why
        return 0;
    }
    checkNames(*layout);
    referencedImages(*layout);
    for (const auto& screen : layout->screens)
        for (const auto& control : screen.controls)
            occupiedNames(control);
    return 0;
}

int SkinImageReader(const uint8_t* data, size_t size) {
    if (auto p = decodeBmp(data, size)) {
        // The drawing below depends on this: one pixel for each position of width times height.
        if (p->px.size() != size_t(p->width) * p->height)
            std::abort();
        // Drawing the picture stretched and in nine parts reads all of it.
        Pixmap target(32, 32, 0);
        blendStretched(target, 0, 0, 32, 32, *p, 0, 0, p->width, p->height);
        drawNineSlice(target, 0, 0, 32, 32, *p, Margins{2, 2, 2, 2});
    }
    return 0;
}

int SkinReader(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    // The top byte is widened before its shift, as shifting it by 24 in an int could reach the
    // sign bit. Bytes 16, 0, 0, 0 give a length of 16.
    size_t layoutSize = data[0] | (data[1] << 8) | (data[2] << 16) | (size_t(data[3]) << 24);
    // Compared with size - 4 instead of adding 4 to the length, so the sum cannot wrap.
    if (layoutSize > size - 4)
        return 0;
    std::string layoutPath = writeFile(".ui", data + 4, layoutSize);
    std::string imagePath = writeFile(".img", data + 4 + layoutSize, size - 4 - layoutSize);
    if (layoutPath.empty() || imagePath.empty())
        return 0;
    if (!TrlLoadSkin(nullptr, 0, layoutPath.c_str(), imagePath.c_str(), nullptr))
        return 0;
    // Parsed again here because the screen names are needed to create the windows.
    std::string error;
    auto layout = parseLayout(std::string(reinterpret_cast<const char*>(data + 4), layoutSize), error);
    if (!layout)
        std::abort();  // the library loaded what the reader refuses
    int shown = 0;
    for (const auto& screen : layout->screens) {
        if (shown++ == 3)
            break;
        HWND w = TrlCreateScreen(layoutPath.c_str(), nullptr, WS_POPUP | WS_VISIBLE, screen.name.c_str(), 0, 0, 0);
        if (!w)
            continue;
        UpdateWindow(w);
        TrlCloseScreen(screen.name.c_str());
        // The window is destroyed by hand only if closing the screen left it alive.
        if (IsWindow(w))
            DestroyWindow(w);
    }
    return 0;
}

}  // namespace trl::fuzz
