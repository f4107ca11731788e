// Reading a photo's tags with the JPEG plug-in's Exif model.
#include "ExifRead.h"

#include "ExifModel.h"
#include "qim/qimpltfm.h"

namespace exif_read {

namespace {

// A null directory adds nothing, so callers can pass each one without testing it first. The
// directory number is copied into each tag, because the same list receives the entries of every
// directory.
void collect(const qimexif::CTiffIfd* ifd, int directory, std::vector<Tag>& tags) {
    if (!ifd)
        return;
    for (auto& e : ifd->Entries()) {
        Tag t{directory, e->Tag(), e->Type(), e->Count(), {}};
        // An entry without a value is still listed, with its tag, type and count but empty bytes.
        if (e->HasValue())
            t.value.assign(e->Value(), e->Value() + static_cast<std::size_t>(e->Size()));
        tags.push_back(std::move(t));
    }
}

}  // namespace

bool readTags(const char* path, bool jpeg, std::vector<Tag>& tags) {
    tags.clear();
    // Declared outside the try so that the close after the catch also runs when reading throws.
    HANDLE file = nullptr;
    bool ok = false;
    try {
        file = qimFileOpen(path, 1);
        if (!file)
            return false;
        if (jpeg) {
            qimexif::CExifApp1Ref ref;
            if (ref.FindAndRead(file) && ref.Get()) {
                const auto& tiff = ref.Get()->tiff;
                collect(tiff.ifd0.get(), 0, tags);
                collect(tiff.exif.get(), 1, tags);
                collect(tiff.gps.get(), 2, tags);
                // Success means that the structure was read; the list may still be empty.
                ok = true;
            }
        } else {
            qimexif::CExifTiff tiff;
            if (tiff.Read(file, false)) {
                collect(tiff.ifd0.get(), 0, tags);
                collect(tiff.exif.get(), 1, tags);
                ok = true;
            }
        }
    } catch (...) {
        // The engine raises on read errors; an unreadable file simply has no tags.
        ok = false;
    }
    if (file)
        qimFileClose(file);
    return ok;
}

}  // namespace exif_read
