// Clipboard pictures and file lists from other programs, read as the layer reads them.
#include "fuzz_entries.h"

#include "clipboard_p.h"
#include "dragdrop_p.h"
#include "paths_p.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

namespace {

// Sets every chunk's CRC right, so mutations reach the chunks' contents
// instead of failing the check.
std::vector<uint8_t> withChunkChecksums(const uint8_t* data, size_t size) {
    std::vector<uint8_t> png(data, data + size);
    auto be32 = [&](size_t at) {
        return uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
    };
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = be32(at);
        if (length > png.size() - at - 12)
            break;
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = at + 4; i < at + 8 + length; ++i) {
            crc ^= png[i];
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
        crc ^= 0xFFFFFFFFu;
        const size_t end = at + 8 + length;
        for (int i = 0; i < 4; ++i)
            png[end + i] = uint8_t(crc >> (24 - 8 * i));
        at = end + 4;
    }
    return png;
}

}  // namespace

int Png(const uint8_t* data, size_t size) {
    const auto png = withChunkChecksums(data, size);
    checkDib(lh::win32::dibFromPng(png.data(), png.size()));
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
