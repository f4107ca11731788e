// A source manager of our own with one scripted source, for the acquisition
// context's transfers: each image of a batch is described field by field
// (image information, preferred buffer, the strips the source claims to have
// written, palette, pixel flavour, units), so that tests and the fuzz target
// can hand the context values no real source would.
#pragma once

#include "twain/twain.h"
#include "win32.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace twain_fuzz {

struct FakeImage {
    TW_IMAGEINFO info{};
    TW_UINT32 preferred = 4096;  // DAT_SETUPMEMXFER's preferred size; 0 refuses the call
    // The byte count each DAT_IMAGEMEMXFER reports; empty: whole buffers until the image is sent.
    std::vector<TW_UINT32> strips;
    TW_UINT16 lastCode = TWRC_XFERDONE;  // the answer to the last listed strip
    bool hasPalette = false;
    TW_PALETTE8 palette{};
    TW_UINT16 flavor = TWPF_CHOCOLATE;
    bool unitsKnown = true;
    TW_UINT16 units = TWUN_INCHES;
    // The pixels the source sends, top row first, rows padded to 4 bytes; the
    // fake fills with 0x5A past their end.
    std::vector<uint8_t> pixels;
    TW_UINT16 nativeCode = TWRC_XFERDONE;
    TW_UINT16 fileCode = TWRC_XFERDONE;
};

struct FakeManager {
    int sources = 1;                       // "Fake Source 0", "Fake Source 1", ...
    std::vector<FakeImage> batch;          // the images of the batch now ready
    std::vector<TW_UINT16> mechanisms{TWSX_NATIVE, TWSX_FILE, TWSX_MEMORY};
    std::vector<TW_UINT16> fileFormats{TWFF_EXIF};
    TW_UINT16 mechanism = TWSX_NATIVE;
    bool managerOpen = false, sourceOpen = false, enabled = false;
    size_t current = 0;                    // the image being transferred
    size_t strip = 0;                      // its next strip
    uint64_t sent = 0;                     // bytes of it already sent
    TW_UINT16 shownUI = 0;
    std::string fileName;                  // the last DAT_SETUPFILEXFER name
    std::vector<std::string> filesWritten; // files the source wrote
    int memoryCalls = 0, endTransfers = 0;
};

FakeManager& fake();
void resetFake();
TW_UINT16 fakeEntry(TW_IDENTITY* origin, TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 argument,
                    TW_UINT16 message, TW_MEMREF data);
// The message the fake source's events ride on: wParam MSG_XFERREADY or MSG_CLOSEDSREQ.
UINT fakeEventMessage();
// A 24-bit or 8-bit image of width x height with every byte's value from its position.
FakeImage patternImage(int width, int height, int bitsPerPixel, TW_INT16 pixelType);

// The fuzz entry: an acquisition by memory transfer over images built from the bytes.
int fuzzMemoryTransfer(const uint8_t* data, size_t size);

}  // namespace twain_fuzz
