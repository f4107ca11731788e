// Voice notes of JPEG photos: the segment reader and the wave reader. A note
// that reads must write back and read the same.
#include "VoiceNote.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto parts = exif_voice::splitJpeg(data, size)) {
        if (auto note = exif_voice::readNote(*parts)) {
            auto copy = *parts;
            if (!exif_voice::putNote(copy, *note) || exif_voice::readNote(copy) != note)
                abort();
        }
        exif_voice::joinJpeg(*parts);
    }
    if (auto w = exif_voice::parseWave(data, size))
        if (w->samples + w->sampleBytes > data + size)
            abort();
    return 0;
}
