// JPEG through libjpeg, with the Exif block as its APP1 marker.
#include "ExifJpeg.h"

#include <cstdio>
#include <unistd.h>

#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace lhtwain {

namespace {

// Turns a scanned picture into a JPEG file that carries its metadata in an APP1 marker. exifBlock
// serialises two linked IFDs through ExifBuilder, compress feeds the rows to libjpeg, and
// writeExifJpeg checks the picture, provides the buffers and looks after the temporary file. The
// Exif block is finished and its size checked before the file is opened. A libjpeg error jumps
// back into compress, which returns false, and the temporary file is then removed.
constexpr int kQuality = 90;

// Little-endian TIFF structure of the Exif block.
class ExifBuilder {
public:
    // Entries are written in the order they are added, and TIFF wants them in ascending tag order,
    // so callers add them that way. The count is in units of the type, not in bytes.
    void add(uint16_t tag, uint16_t type, uint32_t count, std::vector<uint8_t> value) {
        entries_.push_back({tag, type, count, std::move(value)});
    }
    void ascii(uint16_t tag, const std::string& text) {
        std::vector<uint8_t> v(text.begin(), text.end());
        // The terminating zero belongs to the count: "AB" gives count 3 and stays inline, "ABCD"
        // gives 5 and moves to the data area.
        v.push_back(0);
        const uint32_t n = uint32_t(v.size());
        add(tag, 2, n, std::move(v));
    }
    void longValue(uint16_t tag, uint32_t value) { add(tag, 4, 1, le32(value)); }
    void shortValue(uint16_t tag, uint16_t value) { add(tag, 3, 1, {uint8_t(value), uint8_t(value >> 8), 0, 0}); }
    void rational(uint16_t tag, uint32_t num, uint32_t den) {
        auto v = le32(num);
        auto d = le32(den);
        v.insert(v.end(), d.begin(), d.end());
        add(tag, 5, 1, std::move(v));
    }

    // One IFD at `offset` (from the TIFF header), its data after it; `next` links a following IFD.
    std::vector<uint8_t> ifd(uint32_t offset, uint32_t next) const {
        std::vector<uint8_t> out, data;
        // Entry count, 12 bytes an entry, then the link to the next IFD: six entries at offset 8
        // put the data at 8 + 2 + 72 + 4 = 86.
        const uint32_t dataStart = offset + 2 + uint32_t(entries_.size()) * 12 + 4;
        put16(out, uint16_t(entries_.size()));
        for (const auto& e : entries_) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, e.count);
            // TIFF keeps a value of up to four bytes in the entry itself, padded at the end; a
            // longer one is replaced by its offset from the TIFF header.
            if (e.value.size() <= 4) {
                std::vector<uint8_t> v = e.value;
                v.resize(4, 0);
                out.insert(out.end(), v.begin(), v.end());
            } else {
                put32(out, dataStart + uint32_t(data.size()));
                data.insert(data.end(), e.value.begin(), e.value.end());
                // Keeps the next value, and whatever follows this IFD, on an even offset. The
                // padding byte is not part of the entry's count.
                if (data.size() % 2)
                    data.push_back(0);
            }
        }
        put32(out, next);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }

    static std::vector<uint8_t> le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
    static void put16(std::vector<uint8_t>& o, uint16_t v) {
        o.push_back(uint8_t(v));
        o.push_back(uint8_t(v >> 8));
    }
    static void put32(std::vector<uint8_t>& o, uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            o.push_back(uint8_t(v >> shift));
    }
    size_t size(uint32_t offset) const { return ifd(offset, 0).size(); }

private:
    struct Entry {
        uint16_t tag, type;
        uint32_t count;
        std::vector<uint8_t> value;
    };
    std::vector<Entry> entries_;
};

std::vector<uint8_t> exifBlock(const ScannedImage& image, const std::string& make, const std::string& model) {
    ExifBuilder sub;
    sub.add(0x9000, 7, 4, {'0', '2', '3', '0'});  // Exif version
    sub.longValue(0xA002, uint32_t(image.width));
    sub.longValue(0xA003, uint32_t(image.height));

    // IFD0 points at the Exif IFD that follows it; its size does not depend on that offset.
    auto ifd0 = [&](uint32_t exifOffset) {
        ExifBuilder b;
        b.ascii(0x010F, make);
        b.ascii(0x0110, model);
        b.rational(0x011A, uint32_t(image.resolution), 1);
        b.rational(0x011B, uint32_t(image.resolution), 1);
        b.shortValue(0x0128, 2);  // resolution in inches
        b.longValue(0x8769, exifOffset);
        return b;
    };
    const uint32_t first = 8;
    // A first build with a placeholder offset measures IFD0. With make "AB" and model "CD" the two
    // rationals alone need the data area, so the size is 2 + 72 + 4 + 16 = 94 and the Exif IFD
    // starts at 102.
    const uint32_t subOffset = first + uint32_t(ifd0(0).size(first));
    const ExifBuilder fixed = ifd0(subOffset);

    // Six bytes of Exif signature, then the eight-byte TIFF header: byte order, 42 and the offset
    // of IFD0. Offsets count from the "II", so the signature is left out of them.
    std::vector<uint8_t> out = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto a = fixed.ifd(first, 0);
    const auto b = sub.ifd(subOffset, 0);
    out.insert(out.end(), a.begin(), a.end());
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// The libjpeg part must stay the first member, because onError casts the pointer to it back to the
// whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default handler ends the process; the jump
// hands the failure to compress instead.
void onError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Everything libjpeg touches lives here, so that a longjmp out of it skips no destructor.
bool compress(FILE* file, const ScannedImage& image, const std::vector<uint8_t>& exif, std::vector<uint8_t>& line) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    const bool colour = image.bitsPerPixel == 24;
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = colour ? 3 : 1;
    cinfo.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    // The defaults depend on in_color_space, so that is set before; they would also overwrite the
    // quality and the JFIF flag, so those are set after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    cinfo.write_JFIF_header = FALSE;  // Exif files carry APP1 instead
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts a marker only between jpeg_start_compress and the first scanline.
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
    const size_t rowBytes = image.rowBytes();
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* src = image.rows.data() + size_t(y) * rowBytes;
        if (image.bitsPerPixel == 1) {
            // One-bit rows are widened to grey bytes, a set bit becoming black: pixel 10 is tested
            // in byte 1 with mask 0x20.
            for (int x = 0; x < image.width; ++x)
                line[size_t(x)] = (src[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
        } else {
            std::memcpy(line.data(), src, rowBytes);
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool writeExifJpeg(const ScannedImage& image, const std::string& hostPath, const std::string& make,
                   const std::string& model) {
    if (image.width <= 0 || image.height <= 0 || image.rows.size() < image.rowBytes() * size_t(image.height))
        return false;
    const std::vector<uint8_t> exif = exifBlock(image, make, model);
    // A marker's 16-bit length counts its own two bytes, which leaves 65535 - 2 for the block.
    if (exif.size() > 65533)
        return false;
    const std::string temp = hostPath + ".lhpart";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return false;
    // Three bytes a pixel is enough for a row of any depth that compress handles.
    std::vector<uint8_t> line(size_t(image.width) * 3);
    bool ok = compress(file, image, exif, line);
    // The close comes first in the expression so that it also happens after a failed compress; it
    // can itself report a write error, since buffered data is flushed here.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), hostPath.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace lhtwain
