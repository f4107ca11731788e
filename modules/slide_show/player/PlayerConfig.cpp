// The player's reading of "slideshow.cfg".
#include "PlayerConfig.h"

#include "slide_show/SlideShowExport.h"

#include <cstring>

namespace slide_show {

namespace {

// Puts the value together byte by byte, low byte first, so `at` needs no alignment: 01 00 00 00
// gives 1. Four bytes must be readable there.
uint32_t getU32(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

}  // namespace

std::string PlayerRelativeName(const char* name, size_t size) {
    if (!name || size == 0)
        return {};
    // The terminator must lie inside the field; without one the copy below would run on past the
    // record.
    const void* end = std::memchr(name, '\0', size);
    if (!end)
        return {};
    const std::string text(name, static_cast<const char*>(end));
    if (text.empty() || text[0] == '\\' || text[0] == '/' || text.find(':') != std::string::npos)
        return {};
    // Unsigned, so bytes from 0x80 up pass instead of comparing as negative and being refused.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return {};
    // No part may climb out of the folder.
    size_t start = 0;
    // `<=` gives one more pass after a trailing separator: for "dat\" start reaches 4, the size of
    // the text, and the empty last part refuses the name.
    while (start <= text.size()) {
        size_t stop = text.find_first_of("\\/", start);
        if (stop == std::string::npos)
            stop = text.size();
        const std::string part = text.substr(start, stop - start);
        if (part.empty() || part == "." || part == "..")
            return {};
        start = stop + 1;
    }
    return text;
}

bool ParsePlayerConfig(const uint8_t* data, size_t size, PlayerConfig* out) {
    if (!data || !out || size < static_cast<size_t>(kCfgFixedSize))
        return false;
    // Cannot wrap, since the size was checked against the fixed part above.
    const size_t rest = size - kCfgFixedSize;
    if (rest % kCfgPhotoRecordSize != 0 || rest / kCfgPhotoRecordSize > kMaxPlayerPhotos)
        return false;
    if (std::memcmp(data, kCfgHeader, sizeof kCfgHeader) != 0)
        return false;
    // Filled locally and moved out at the end, so a refused file leaves *out as it was.
    PlayerConfig config;
    config.playAudio = getU32(data + kCfgHeaderSize) != 0;
    const char* music = reinterpret_cast<const char*>(data + kCfgHeaderSize + 4);
    config.music = PlayerRelativeName(music, kCfgMusicNameSize);
    // "dat\" alone names no music file.
    if (config.music.empty() || config.music.back() == '\\')
        config.music.clear();
    for (size_t i = 0; i < rest / kCfgPhotoRecordSize; ++i) {
        const uint8_t* record = data + kCfgFixedSize + i * kCfgPhotoRecordSize;
        std::string name = PlayerRelativeName(reinterpret_cast<const char*>(record), kCfgPhotoNameSize);
        if (name.empty())
            ++config.skipped;
        else
            config.photos.push_back(std::move(name));
    }
    *out = std::move(config);
    return true;
}

bool ReadPlayerConfig(const char* datFolder, PlayerConfig* out) {
    if (!datFolder || !out)
        return false;
    const std::string path = std::string(datFolder) + "slideshow.cfg";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER length{};
    const uint64_t limit = kCfgFixedSize + uint64_t{kMaxPlayerPhotos} * kCfgPhotoRecordSize;
    // Checked before the resize, so a file's length cannot ask for more memory than the largest
    // accepted show needs.
    bool ok = GetFileSizeEx(file, &length) && length.QuadPart >= 0 && uint64_t(length.QuadPart) <= limit;
    std::vector<uint8_t> bytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(length.QuadPart));
        DWORD got = 0;
        // A short read counts as failure; an empty file passes here and is then refused by the
        // parser's size check.
        ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
                               got == bytes.size());
    }
    CloseHandle(file);
    return ok && ParsePlayerConfig(bytes.data(), bytes.size(), out);
}

}  // namespace slide_show
