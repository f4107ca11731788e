/*
 * Works out a picture's format, sends its bytes to the matching reader, and keeps the progress and
 * abort callbacks shared by the whole process. The extension is a hint that known leading bytes
 * overrule. readAny sniffs for itself, so a wrong hint cannot send recognised bytes to the wrong
 * reader. Long work calls reportProgress now and then and gives up when it returns false.
 */
#include "Codecs.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <string>

#include "Progress.h"

namespace orlo {

namespace {
// Atomic, so a callback may be swapped from one thread while another reports.
std::atomic<OrloProgressFunc> g_progress{nullptr};
std::atomic<OrloAbortFunc> g_abort{nullptr};
}  // namespace

OrloProgressFunc setProgress(OrloProgressFunc f) { return g_progress.exchange(f); }
OrloAbortFunc setAbort(OrloAbortFunc f) { return g_abort.exchange(f); }

bool reportProgress(int percent) {
    // Loaded once into a local, so the null test and the call see the same pointer.
    if (OrloProgressFunc p = g_progress.load()) p(std::clamp(percent, 0, 100));
    OrloAbortFunc a = g_abort.load();
    return !(a && a());
}

FileFormat formatFromExtension(std::string_view path) {
    size_t dot = path.find_last_of('.');
    size_t sep = path.find_last_of("\\/");
    // A dot before the last separator belongs to a folder: "pics.old/photo" has no extension.
    if (dot == std::string_view::npos || (sep != std::string_view::npos && sep > dot)) return FileFormat::Unknown;
    std::string ext(path.substr(dot + 1));
    // tolower is undefined for negative values, which a plain char above 127 can have.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "bmp" || ext == "dib" || ext == "rle") return FileFormat::Bmp;
    if (ext == "png") return FileFormat::Png;
    if (ext == "gif") return FileFormat::Gif;
    if (ext == "tif" || ext == "tiff") return FileFormat::Tiff;
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return FileFormat::Jpeg;
    if (ext == "pcx") return FileFormat::Pcx;
    if (ext == "tga") return FileFormat::Tga;
    if (ext == "psd") return FileFormat::Psd;
    if (ext == "vlf") return FileFormat::Vlf;
    if (ext == "fpx") return FileFormat::FlashPix;
    if (ext == "pcd") return FileFormat::PhotoCd;
    return FileFormat::Unknown;
}

FileFormat sniffFormat(std::span<const uint8_t> d, FileFormat hint) {
    auto starts = [&](const char* sig, size_t n) { return d.size() >= n && std::memcmp(d.data(), sig, n) == 0; };
    if (starts("BM", 2)) return FileFormat::Bmp;
    if (starts("\x89PNG\r\n\x1a\n", 8)) return FileFormat::Png;
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return FileFormat::Gif;
    // Lengths are passed because these signatures contain a zero byte.
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return FileFormat::Tiff;
    if (starts("\xFF\xD8\xFF", 3)) return FileFormat::Jpeg;
    if (starts("8BPS", 4)) return FileFormat::Psd;
    if (starts("VLF1", 4)) return FileFormat::Vlf;
    if (starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return FileFormat::FlashPix;
    if (d.size() >= 2048 + 7 && std::memcmp(d.data() + 2048, "PCD_IPI", 7) == 0) return FileFormat::PhotoCd;
    // TGA has no signature and its first bytes can look like a PCX header.
    if (hint == FileFormat::Tga || hint == FileFormat::PhotoCd || hint == FileFormat::FlashPix) return hint;
    // One marker byte is weak evidence, so the next two bytes must be in range too.
    if (d.size() >= 128 && d[0] == 0x0A && d[1] <= 5 && d[2] <= 1) return FileFormat::Pcx;
    return FileFormat::Unknown;
}

std::optional<Decoded> readAny(std::span<const uint8_t> data, FileFormat hint) {
    switch (sniffFormat(data, hint)) {
    case FileFormat::Bmp: return readBmp(data);
    case FileFormat::Png: return readPng(data);
    case FileFormat::Gif: return readGif(data);
    case FileFormat::Tiff: return readTiff(data);
    case FileFormat::Jpeg: return readJpeg(data);
    case FileFormat::Pcx: return readPcx(data);
    case FileFormat::Tga: return readTga(data);
    case FileFormat::Psd: return readPsd(data);
    default: return std::nullopt;  // VLF is read as a document; FlashPix and Photo CD are not read
    }
}

}  // namespace orlo
