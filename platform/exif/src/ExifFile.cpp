// The Exif library's instance: Exif checks, voice notes written into the
// photo, new Exif JPEGs, playback and the information window.
#include "exif/ExifFile.h"

#include "ExifRead.h"
#include "ExifUpdate.h"
#include "VoiceNote.h"
#include "clipboard_p.h"
#include "fileio/WholeFile.h"


#include <algorithm>
#include <csetjmp>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// After the C++ headers: libjpeg needs FILE declared, ALSA pulls in much of libc.
#include "winmm/winmm.h"
#include <jpeglib.h>

CExifFile g_ExifFile;

namespace {

// Largest photo the library reads into memory.
constexpr uint64_t kMaxPhotoBytes = uint64_t(512) << 20;
constexpr uint16_t kTagExifVersion = 0x9000;
constexpr uint16_t kTagRelatedSoundFile = 0xA004;

bool readAll(const char* path, std::vector<uint8_t>& out, uint64_t limit = kMaxPhotoBytes) {
    return fileio::ReadWholeFile(path, limit, out);
}

// Writes into a temporary file beside the photo and renames it over the photo.
bool replaceFile(const char* path, const std::vector<uint8_t>& bytes) {
    return fileio::ReplaceFileThroughTemporary(path, bytes, "exf");
}

std::optional<exif_voice::JpegParts> jpegOf(const char* path) {
    std::vector<uint8_t> bytes;
    if (!readAll(path, bytes))
        return std::nullopt;
    return exif_voice::splitJpeg(bytes.data(), bytes.size());
}

bool hasExifSegment(const exif_voice::JpegParts& parts) {
    return std::any_of(parts.segments.begin(), parts.segments.end(), [](const exif_voice::Segment& s) {
        return s.marker == 0xE1 && s.payload.size() >= 6 && std::memcmp(s.payload.data(), "Exif\0\0", 6) == 0;
    });
}

// The camera's sound file the photo names, beside the photo, when it exists.
std::string relatedSoundFile(const char* path) {
    std::vector<exif_read::Tag> tags;
    if (!exif_read::readTags(path, true, tags))
        return {};
    for (auto& t : tags) {
        if (t.tag != kTagRelatedSoundFile || t.type != 2 || t.value.empty())
            continue;
        std::string name(reinterpret_cast<const char*>(t.value.data()),
                         strnlen(reinterpret_cast<const char*>(t.value.data()), t.value.size()));
        // Only a plain file name in the photo's own folder.
        if (name.empty() || name.find_first_of("\\/:") != std::string::npos || name == "." || name == "..")
            return {};
        std::string folder = path;
        auto slash = folder.find_last_of("\\/");
        std::string sound = (slash == std::string::npos ? std::string() : folder.substr(0, slash + 1)) + name;
        return GetFileAttributesA(sound.c_str()) != INVALID_FILE_ATTRIBUTES ? sound : std::string();
    }
    return {};
}

// The wave of the photo's note (its own, else the camera's sound file).
std::optional<std::vector<uint8_t>> noteOf(const char* path) {
    if (auto parts = jpegOf(path))
        if (auto wave = exif_voice::readNote(*parts))
            return wave;
    std::string sound = relatedSoundFile(path);
    std::vector<uint8_t> bytes;
    if (!sound.empty() && readAll(sound.c_str(), bytes, exif_voice::kMaxNoteBytes))
        return bytes;
    return std::nullopt;
}

// ---- playback ----

// Plays a note through the layer's wave output (the process's one audio path,
// on the device LH_ALSA_DEVICE names): the whole note in one buffer, its end
// seen by the buffer coming back done.
struct Player {
    std::mutex mutex;
    HWAVEOUT device = nullptr;
    WAVEHDR header{};
    std::vector<uint8_t> wave;
    std::string path;

    void halt() {
        std::lock_guard lock(mutex);
        closeDevice();
    }

    // Whether the note still plays; a note that has ended frees the device.
    bool playing() {
        if (!device)
            return false;
        if (!(__atomic_load_n(&header.dwFlags, __ATOMIC_ACQUIRE) & WHDR_DONE))
            return true;
        closeDevice();
        return false;
    }

    bool start(const std::string& photo, std::vector<uint8_t> note) {
        std::lock_guard lock(mutex);
        closeDevice();
        auto w = exif_voice::parseWave(note.data(), note.size());
        if (!w)
            return false;
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = static_cast<WORD>(w->channels);
        format.nSamplesPerSec = static_cast<DWORD>(w->rate);
        format.wBitsPerSample = static_cast<WORD>(w->bits);
        format.nBlockAlign = static_cast<WORD>(w->channels * w->bits / 8);
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            device = nullptr;
            return false;
        }
        std::size_t offset = static_cast<std::size_t>(w->samples - note.data());
        std::size_t bytes = w->sampleBytes;
        wave = std::move(note);
        header = {};
        header.lpData = reinterpret_cast<LPSTR>(wave.data() + offset);
        header.dwBufferLength = static_cast<DWORD>(bytes);
        if (waveOutPrepareHeader(device, &header, sizeof header) != MMSYSERR_NOERROR ||
            waveOutWrite(device, &header, sizeof header) != MMSYSERR_NOERROR) {
            closeDevice();
            return false;
        }
        path = photo;
        return true;
    }

private:
    // Caller holds the mutex.
    void closeDevice() {
        if (device) {
            waveOutReset(device);
            waveOutUnprepareHeader(device, &header, sizeof header);
            waveOutClose(device);
            device = nullptr;
        }
        wave.clear();
        path.clear();
    }
};

// The voice player, made on first use; `g_player` lets Clean see whether there is one.
std::atomic<Player*> g_player{nullptr};

Player& player() {
    static auto* p = [] {
        auto* made = new Player;
        g_player.store(made);
        return made;
    }();
    return *p;
}

bool samePath(const std::string& a, const char* b) {
    return b && a.size() == std::strlen(b) &&
           std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// ---- writing new JPEGs ----

// A minimal Exif segment: IFD0 pointing at an Exif directory with the version 0220.
exif_voice::Segment newExifSegment() {
    std::vector<uint8_t> p{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint16_t v) { p.push_back(v & 0xFF), p.push_back(v >> 8); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    put16(1);
    put16(0x8769), put16(4), put32(1), put32(26);
    put32(0);
    put16(1);
    put16(kTagExifVersion), put16(7), put32(4);
    p.insert(p.end(), {'0', '2', '2', '0'});
    put32(0);
    return exif_voice::Segment{0xE1, p};
}

// Encodes a packed DIB (any depth the clipboard reads) as a baseline JPEG.
std::optional<exif_voice::JpegParts> encodeDib(HGLOBAL dib, int quality) {
    SIZE_T size = dib ? GlobalSize(dib) : 0;
    const auto* p = size ? static_cast<const uint8_t*>(GlobalLock(dib)) : nullptr;
    if (!p)
        return std::nullopt;
    // Through PNG and back the picture becomes a 24- or 32-bit bottom-up DIB, whatever it was.
    auto png = lh::win32::pngFromDib(p, size);
    GlobalUnlock(dib);
    auto flat = lh::win32::dibFromPng(png.data(), png.size());
    if (flat.size() < sizeof(BITMAPINFOHEADER))
        return std::nullopt;
    BITMAPINFOHEADER h;
    std::memcpy(&h, flat.data(), sizeof h);
    int bytesPer = h.biBitCount / 8;
    std::size_t stride = ((static_cast<std::size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;

    struct ErrorJump {
        jpeg_error_mgr mgr;
        jmp_buf jump;
        static void fail(j_common_ptr c) { longjmp(reinterpret_cast<ErrorJump*>(c->err)->jump, 1); }
    };
    // libjpeg's own handler exits the process; a jump back here ends the encoding instead.
    jpeg_compress_struct c{};
    ErrorJump err{};
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = ErrorJump::fail;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<uint8_t> row(static_cast<std::size_t>(h.biWidth) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        free(out);
        return std::nullopt;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = static_cast<JDIMENSION>(h.biWidth);
    c.image_height = static_cast<JDIMENSION>(h.biHeight);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    c.write_JFIF_header = FALSE;
    jpeg_set_quality(&c, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        const uint8_t* src = flat.data() + h.biSize + (h.biHeight - 1 - c.next_scanline) * stride;
        for (int x = 0; x < h.biWidth; ++x) {
            row[3 * x] = src[bytesPer * x + 2];
            row[3 * x + 1] = src[bytesPer * x + 1];
            row[3 * x + 2] = src[bytesPer * x];
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    auto parts = exif_voice::splitJpeg(out, outSize);
    free(out);
    return parts;
}

// The picture's width and height from its packed DIB's header.
SIZE pictureSize(HGLOBAL dib) {
    SIZE size{};
    const SIZE_T bytes = dib ? GlobalSize(dib) : 0;
    const auto* h = bytes >= sizeof(BITMAPINFOHEADER) ? static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
    if (h) {
        size = {h->biWidth, h->biHeight < 0 ? -h->biHeight : h->biHeight};
        GlobalUnlock(dib);
    }
    return size;
}

// The picture reduced to fit into w x h (keeping its proportions), as a
// baseline JPEG without markers of its own; empty when it cannot be made.
std::vector<uint8_t> thumbnailOf(HGLOBAL dib, int w, int h) {
    SIZE_T size = dib ? GlobalSize(dib) : 0;
    const auto* p = size ? static_cast<const uint8_t*>(GlobalLock(dib)) : nullptr;
    if (!p)
        return {};
    std::vector<uint8_t> flat;
    {
        auto png = lh::win32::pngFromDib(p, size);
        GlobalUnlock(dib);
        flat = lh::win32::dibFromPng(png.data(), png.size());
    }
    if (flat.size() < sizeof(BITMAPINFOHEADER))
        return {};
    BITMAPINFOHEADER src;
    std::memcpy(&src, flat.data(), sizeof src);
    const int sw = src.biWidth, sh = src.biHeight, bytesPer = src.biBitCount / 8;
    if (sw <= 0 || sh <= 0 || bytesPer < 3)
        return {};
    const std::size_t srcStride = ((static_cast<std::size_t>(sw) * src.biBitCount + 31) / 32) * 4;
    int tw = w, th = h;
    if (int64_t(sw) * h > int64_t(sh) * w)
        th = std::max(1, int(int64_t(sh) * w / sw));
    else
        tw = std::max(1, int(int64_t(sw) * h / sh));
    const std::size_t stride = (static_cast<std::size_t>(tw) * 3 + 3) / 4 * 4;
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * th);
    auto* out = small ? static_cast<uint8_t*>(GlobalLock(small)) : nullptr;
    if (!out) {
        if (small)
            GlobalFree(small);
        return {};
    }
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    head.biWidth = tw;
    head.biHeight = th;
    head.biPlanes = 1;
    head.biBitCount = 24;
    std::memcpy(out, &head, sizeof head);
    // Each thumbnail pixel is the mean of the source pixels it covers.
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
            const int x0 = int(int64_t(x) * sw / tw), x1 = std::max(x0 + 1, int(int64_t(x + 1) * sw / tw));
            const int y0 = int(int64_t(y) * sh / th), y1 = std::max(y0 + 1, int(int64_t(y + 1) * sh / th));
            uint64_t sum[3] = {};
            for (int yy = y0; yy < y1; ++yy)
                for (int xx = x0; xx < x1; ++xx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += flat[src.biSize + yy * srcStride + std::size_t(xx) * bytesPer + c];
            const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
            for (int c = 0; c < 3; ++c)
                out[sizeof head + y * stride + std::size_t(x) * 3 + c] = uint8_t(sum[c] / n);
        }
    GlobalUnlock(small);
    auto parts = encodeDib(small, 75);
    GlobalFree(small);
    return parts ? exif_voice::joinJpeg(*parts) : std::vector<uint8_t>{};
}

bool waveOk(const std::vector<uint8_t>& wave) { return exif_voice::parseWave(wave.data(), wave.size()).has_value(); }

// ---- the information window ----

const char* tagName(uint16_t tag) {
    switch (tag) {
    case 0x010F: return "Make";
    case 0x0110: return "Model";
    case 0x0112: return "Orientation";
    case 0x011A: return "XResolution";
    case 0x011B: return "YResolution";
    case 0x0131: return "Software";
    case 0x0132: return "DateTime";
    case 0x829A: return "ExposureTime";
    case 0x829D: return "FNumber";
    case 0x8827: return "ISOSpeedRatings";
    case 0x9000: return "ExifVersion";
    case 0x9003: return "DateTimeOriginal";
    case 0x920A: return "FocalLength";
    case 0x9209: return "Flash";
    case 0xA002: return "PixelXDimension";
    case 0xA003: return "PixelYDimension";
    case 0xA004: return "RelatedSoundFile";
    case 0xC4A5: return "PrintImageMatching";
    default: return nullptr;
    }
}

std::string valueText(const exif_read::Tag& t) {
    const uint8_t* v = t.value.data();
    std::size_t n = t.value.size();
    char buf[64];
    switch (t.type) {
    case 2: return std::string(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), n));
    case 3:
        if (n >= 2) {
            uint16_t s;
            std::memcpy(&s, v, 2);
            return std::to_string(s);
        }
        break;
    case 4:
        if (n >= 4) {
            uint32_t l;
            std::memcpy(&l, v, 4);
            return std::to_string(l);
        }
        break;
    case 5:
        if (n >= 8) {
            uint32_t a, b;
            std::memcpy(&a, v, 4);
            std::memcpy(&b, v + 4, 4);
            std::snprintf(buf, sizeof buf, "%u/%u", a, b);
            return buf;
        }
        break;
    case 7:
        if (t.tag == kTagExifVersion && n >= 4)
            return std::string(reinterpret_cast<const char*>(v), 4);
        std::snprintf(buf, sizeof buf, "(%zu bytes)", n);
        return buf;
    default: break;
    }
    std::snprintf(buf, sizeof buf, "(%u values)", t.count);
    return buf;
}

// The information dialog: one text line per tag and an OK button, built as an
// in-memory template in dialog units.
constexpr int kDialogWidth = 220, kLineHeight = 10, kMaxLines = 40;

void putWord(std::vector<uint8_t>& t, uint16_t w) {
    t.push_back(static_cast<uint8_t>(w)), t.push_back(static_cast<uint8_t>(w >> 8));
}
void putDword(std::vector<uint8_t>& t, uint32_t d) { putWord(t, d & 0xFFFF), putWord(t, d >> 16); }
// UTF-8 text as the template's UTF-16; a broken sequence shows as '?'.
void putText(std::vector<uint8_t>& t, const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 0;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : (c & 0x0F);
        bool ok = len && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = (d >> 6) == 2;
            cp = (cp << 6) | (d & 0x3F);
        }
        putWord(t, ok && !(cp >= 0xD800 && cp < 0xE000) ? static_cast<uint16_t>(cp) : uint16_t('?'));
        i += ok ? len : 1;
    }
    putWord(t, 0);
}

void align4(std::vector<uint8_t>& t) {
    while (t.size() % 4)
        t.push_back(0);
}

void putItem(std::vector<uint8_t>& t, DWORD style, int x, int y, int cx, int cy, WORD id, WORD cls,
             const std::string& text) {
    align4(t);
    putDword(t, style | WS_CHILD | WS_VISIBLE);
    putDword(t, 0);
    putWord(t, static_cast<uint16_t>(x)), putWord(t, static_cast<uint16_t>(y));
    putWord(t, static_cast<uint16_t>(cx)), putWord(t, static_cast<uint16_t>(cy));
    putWord(t, id);
    putWord(t, 0xFFFF), putWord(t, cls);
    putText(t, text);
    putWord(t, 0);  // no creation data
}

std::vector<uint8_t> infoTemplate(const std::vector<std::string>& lines) {
    int shown = std::min<int>(static_cast<int>(lines.size()), kMaxLines);
    int height = 8 + shown * kLineHeight + 24;
    std::vector<uint8_t> t;
    putDword(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    putDword(t, 0);
    putWord(t, static_cast<uint16_t>(shown + 1));
    putWord(t, 40), putWord(t, 30), putWord(t, kDialogWidth), putWord(t, static_cast<uint16_t>(height));
    putWord(t, 0);  // no menu
    putWord(t, 0);  // the dialog class
    putText(t, "Exif information");
    putWord(t, 8);
    putText(t, "MS Shell Dlg");
    for (int i = 0; i < shown; ++i)
        putItem(t, SS_LEFT, 7, 6 + i * kLineHeight, kDialogWidth - 14, kLineHeight, static_cast<WORD>(100 + i), 0x0082,
                lines[i]);
    putItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, kDialogWidth - 57, height - 20, 50, 14, IDOK, 0x0080, "OK");
    return t;
}

INT_PTR CALLBACK infoProc(HWND h, UINT msg, WPARAM w, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)
            DestroyWindow(h);
        return TRUE;
    case WM_CLOSE: DestroyWindow(h); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

CExifFile::CExifFile() = default;
CExifFile::~CExifFile() = default;

int CExifFile::CheckIsExifJPEG(const char* path) {
    auto parts = jpegOf(path);
    std::vector<exif_read::Tag> tags;
    return parts && hasExifSegment(*parts) && exif_read::readTags(path, true, tags) ? 0 : 1;
}

int CExifFile::CheckExifJPEGWithAudio(const char* path) { return noteOf(path) ? 0 : 1; }

int CExifFile::CheckIsPlayingExifJPEGAudio(const char* path) {
    auto& p = player();
    std::lock_guard lock(p.mutex);
    return samePath(p.path, path) && p.playing() ? 1 : 0;
}

int CExifFile::PlaybackExifJPEGAudio(const char* path, int) {
    auto wave = noteOf(path);
    return wave && player().start(path, std::move(*wave)) ? 1 : 0;
}

int CExifFile::StopPlaybackExifJPEGAudio(const char* path) {
    auto& p = player();
    {
        std::lock_guard lock(p.mutex);
        if (!samePath(p.path, path))
            return 0;
    }
    p.halt();
    return 1;
}

int CExifFile::ChangeExifAudio(const char* path, const char* wavePath) {
    std::vector<uint8_t> wave;
    if (!readAll(wavePath, wave, exif_voice::kMaxNoteBytes) || !waveOk(wave))
        return 0;
    auto parts = jpegOf(path);
    if (!parts)
        return 0;
    // A photo without Exif data gets a minimal Exif segment with its note (after
    // its JFIF header), so that it reads as an Exif photo with a note afterwards.
    if (!wave.empty() && !hasExifSegment(*parts)) {
        const bool jfifFirst = !parts->segments.empty() && parts->segments.front().marker == 0xE0;
        parts->segments.insert(parts->segments.begin() + (jfifFirst ? 1 : 0), newExifSegment());
    }
    if (!exif_voice::putNote(*parts, wave))
        return 0;
    StopPlaybackExifJPEGAudio(path);  // the note it plays is about to change
    return replaceFile(path, exif_voice::joinJpeg(*parts)) ? 1 : 0;
}

int CExifFile::CreateNewExifJPEGWithAudio(const char* path, HGLOBAL dib, int quality, const char* wavePath) {
    std::vector<uint8_t> wave;
    if (wavePath && (!readAll(wavePath, wave, exif_voice::kMaxNoteBytes) || !waveOk(wave)))
        return 0;
    auto parts = encodeDib(dib, quality);
    if (!parts)
        return 0;
    parts->segments.insert(parts->segments.begin(), newExifSegment());
    if (!wave.empty() && !exif_voice::putNote(*parts, wave))
        return 0;
    return replaceFile(path, exif_voice::joinJpeg(*parts)) ? 1 : 0;
}

int CExifFile::CreateNewExifJPEG(const char* path, HGLOBAL dib, int quality) {
    return CreateNewExifJPEGWithAudio(path, dib, quality, nullptr);
}

namespace {

// Re-encodes the photo at `path` as the picture, keeping its Exif segment (or
// a new one) and its note. The segment follows the picture: orientation 1,
// its pixel size, and with a thumbnail size a new thumbnail fitted into it.
int saveBack(const char* path, HGLOBAL dib, int quality, int thumbWidth, int thumbHeight) {
    auto old = jpegOf(path);
    auto parts = encodeDib(dib, quality);
    if (!old || !parts)
        return 0;
    const SIZE size = pictureSize(dib);
    std::vector<uint8_t> thumbnail;
    if (thumbWidth > 0 && thumbHeight > 0)
        thumbnail = thumbnailOf(dib, thumbWidth, thumbHeight);
    std::vector<exif_voice::Segment> kept;
    for (auto& s : old->segments)
        if (s.marker == 0xE1 && s.payload.size() >= 6 && std::memcmp(s.payload.data(), "Exif\0\0", 6) == 0)
            kept.push_back(s);
    if (kept.empty())
        kept.push_back(newExifSegment());
    for (auto& s : kept)
        exif_update::updatePayload(s.payload, uint32_t(size.cx), uint32_t(size.cy), thumbnail.empty() ? nullptr : &thumbnail);
    parts->segments.insert(parts->segments.begin(), kept.begin(), kept.end());
    if (auto note = exif_voice::readNote(*old))
        exif_voice::putNote(*parts, *note);
    return replaceFile(path, exif_voice::joinJpeg(*parts)) ? 1 : 0;
}

}  // namespace

int CExifFile::SaveBackExifJPEG(const char* path, HGLOBAL dib, int quality) {
    return saveBack(path, dib, quality, 0, 0);
}

int CExifFile::SaveBackExifJPEGEx(const char* path, HGLOBAL dib, int thumbWidth, int thumbHeight, int quality) {
    return saveBack(path, dib, quality, thumbWidth, thumbHeight);
}

int CExifFile::GetExifVer(const char* path, char* text) {
    std::vector<exif_read::Tag> tags;
    if (!text || !exif_read::readTags(path, true, tags))
        return 0;
    for (auto& t : tags)
        if (t.directory == 1 && t.tag == kTagExifVersion && t.value.size() >= 4) {
            std::memcpy(text, t.value.data(), 4);
            text[4] = '\0';
            return 1;
        }
    return 0;
}

HWND CExifFile::ShowExifInfo(HWND owner, const char* path, int) {
    std::vector<exif_read::Tag> tags;
    if (!exif_read::readTags(path, true, tags))
        return nullptr;
    std::vector<std::string> lines;
    for (auto& t : tags) {
        if (t.tag == 0x8769 || t.tag == 0x8825 || t.tag == 0xA005)
            continue;  // pointers to the sub-directories, not information
        char name[32];
        const char* known = tagName(t.tag);
        if (!known)
            std::snprintf(name, sizeof name, "Tag 0x%04X", t.tag);
        lines.push_back(std::string(known ? known : name) + ": " + valueText(t));
    }
    auto form = infoTemplate(lines);
    HWND h = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(form.data()), owner, infoProc, 0);
    if (h)
        ShowWindow(h, SW_SHOW);
    return h;
}

void CExifFile::SetExif22Support(int) {}
void CExifFile::SetExifInfoLess(int) {}

// Stops a voice note that plays; without a player there is nothing to stop, and
// none is made just for that.
void CExifFile::Clean() {
    if (Player* p = g_player.load())
        p->halt();
}
