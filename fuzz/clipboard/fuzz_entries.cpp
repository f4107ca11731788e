// Clipboard pictures and file lists from other programs, read as the layer reads them.
#include "fuzz_entries.h"

#include "clipboard_p.h"
#include "dragdrop_p.h"
#include "paths_p.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace clipboard::fuzz {

namespace {

// A DIB the readers made must convert onwards and come back the same size.
void checkDib(const std::vector<uint8_t>& dib) {
    if (dib.empty())
        return;
    auto png = lh::win32::pngFromDib(dib.data(), dib.size());
    if (png.empty())
        abort();
    auto again = lh::win32::dibFromPng(png.data(), png.size());
    if (again.size() < 40 || std::memcmp(again.data() + 4, dib.data() + 4, 4) != 0)
        abort();  // the width changed
    auto bmp = lh::win32::bmpFileFromDib(dib.data(), dib.size());
    if (bmp.empty() || lh::win32::dibFromBmpFile(bmp.data(), bmp.size()).empty())
        abort();
}

}  // namespace

int Png(const uint8_t* data, size_t size) {
    checkDib(lh::win32::dibFromPng(data, size));
    return 0;
}

int Bmp(const uint8_t* data, size_t size) {
    checkDib(lh::win32::dibFromBmpFile(data, size));
    return 0;
}

int Dib(const uint8_t* data, size_t size) {
    auto png = lh::win32::pngFromDib(data, size);
    if (!png.empty() && lh::win32::dibFromPng(png.data(), png.size()).empty())
        abort();
    lh::win32::bmpFileFromDib(data, size);
    for (auto& p : lh::win32::readDropFiles(data, size))
        if (p.find('\0') != std::string::npos)
            abort();
    return 0;
}

int UriList(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    auto paths = lh::win32::windowsPathsFromUriList(text);
    for (auto& p : paths)
        if (p.size() >= 260 || p.find('\0') != std::string::npos)
            abort();
    // Back through a URI list the paths are the same, but for the letter case of components
    // the host has in another case (the layer looks names up without regard to case).
    auto back = lh::win32::windowsPathsFromUriList(lh::win32::uriListFromWindowsPaths(paths));
    if (back.size() != paths.size())
        abort();
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!lh::win32::namesEqualIgnoringCase(back[i], paths[i]))
            abort();
    auto block = lh::win32::buildDropFiles(paths, {0, 0}, false);
    if (lh::win32::readDropFiles(block.data(), block.size()) != paths)
        abort();
    return 0;
}

}  // namespace clipboard::fuzz
