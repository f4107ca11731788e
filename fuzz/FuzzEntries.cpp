#include "FuzzEntries.h"

#include "Codecs.h"
#include "Vlf.h"

namespace orlo::fuzz {

namespace {

// Touches every pixel of a result the way callers do: packed into a DIB and
// read back, so a bad size or palette left by a reader shows here.
int exercise(const std::optional<Decoded>& d) {
    if (!d) return 0;
    Bytes dib = packDib(d->image);
    auto back = unpackDib(dib);
    if (!back || back->pixels != d->image.pixels) __builtin_trap();
    volatile int sum = 0;
    for (int y = 0; y < d->image.height; y += 7) sum = sum + d->image.at(d->image.width - 1, y).g;
    return 1;
}

}  // namespace

int readEntry(std::string_view reader, const uint8_t* data, size_t size) {
    std::span<const uint8_t> in(data, size);
    if (reader == "bmp") return exercise(readBmp(in));
    if (reader == "pcx") return exercise(readPcx(in));
    if (reader == "tga") return exercise(readTga(in));
    if (reader == "psd") return exercise(readPsd(in));
    if (reader == "vlf") {
        auto doc = readVlf(in);
        if (!doc) return 0;
        if (!writeVlf(*doc)) __builtin_trap();
        return 1;
    }
    return 0;
}

}  // namespace orlo::fuzz
