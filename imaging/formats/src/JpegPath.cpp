/*
 * Reads JPEG files into tiled layers, thumbnails and picture properties, and writes a view's
 * merged layers out as JPEG. Each operation that runs libjpeg keeps its state in a zero-filled
 * heap job and passes it to a work function through runArmed. It then releases codec, blocks and
 * job in its own frame, however the work ended, and raises an error only after that. Codec errors
 * come back by longjmp, engine errors as exceptions or through engineCode. Decoding starts at the
 * file's current position, so JpegFindSoi places it first, and again once the Exif reader has used
 * the file.
 */
#include "JpegPath.h"

#include "ExifModel.h"
#include "FileIo_p.h"
#include "Helpers_p.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace qimexif {

// One mutable instance for the whole process. importWork reads it on each import, so a changed
// limit applies from the next import on.
JpegLimits& jpegLimits() {
    static JpegLimits limits;
    return limits;
}

namespace {

using lh::win32::StructuredException;

// Size of both the read and the write buffer. emptyOutputBuffer writes exactly this many bytes, so
// it must match the allocation in initDestination.
constexpr uint32_t kBufferSize = 4096;
constexpr int32_t kBoxW = 160, kBoxH = 120;

// libjpeg's error manager with our exit; the jump buffer sits right behind
// the standard fields. engineCode keeps an engine error caught in a callback.
struct ErrorManager {
    // Must stay the first member: libjpeg knows only the jpeg_error_mgr pointer, and errorExit
    // casts that pointer back to ErrorManager.
    jpeg_error_mgr pub;
    jmp_buf jump;
    uint32_t engineCode;
};

extern "C" void errorExit(j_common_ptr cinfo) {
    // libjpeg requires that this handler does not return. The jump lands in runArmed, so it is
    // valid only while that call is still on the stack.
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Stores an engine error and leaves through libjpeg's error exit. Called
// only after the catch block that caught the error has ended.
[[noreturn]] void failWithEngineError(j_common_ptr cinfo, uint32_t code) {
    reinterpret_cast<ErrorManager*>(cinfo->err)->engineCode = code;
    (*cinfo->err->error_exit)(cinfo);
    std::abort();  // error_exit never returns
}

// pub comes first so that the callbacks can cast cinfo->src back to this type. The struct and its
// buffer come from libjpeg's permanent pool and go away with the codec object.
struct JpegFileSource {
    jpeg_source_mgr pub;
    HANDLE file;
    JOCTET* buffer;
    boolean startOfFile;
};

extern "C" void initSource(j_decompress_ptr cinfo) {
    reinterpret_cast<JpegFileSource*>(cinfo->src)->startOfFile = TRUE;
}

extern "C" boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<JpegFileSource*>(cinfo->src);
    uint32_t n = 0, code = 0;
    // An exception must not travel through libjpeg's C frames, and a longjmp out of a handler
    // would skip the cleanup of the exception object. So the handlers only note a code, and the
    // jump follows after them.
    try {
        n = qimFileRead(src->file, src->buffer, kBufferSize);
    } catch (const StructuredException& e) {
        code = e.code();
    } catch (...) {
        code = QERR_READ;
    }
    if (code)
        failWithEngineError(reinterpret_cast<j_common_ptr>(cinfo), code);
    // End of file. With nothing read at all this is an error; a file that is cut short gets an end
    // marker made up in the buffer, so the decoder can finish with what it has.
    if (n == 0) {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = FALSE;
    return TRUE;
}

extern "C" void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    // Drops whole buffers until the target lies in the current one. Skipping 5000 bytes with 1000
    // buffered leaves 4000; a full refill of 4096 then ends the loop with 96 bytes unread. At end
    // of file each refill still supplies two bytes, so the loop ends there too.
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        fillInputBuffer(cinfo);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

// The handle stays open for the caller. Its position is where the last buffered read ended, which
// can be past the end of the image.
extern "C" void termSource(j_decompress_ptr) {}

void installSource(j_decompress_ptr cinfo, HANDLE file) {
    if (!cinfo->src) {
        auto* src = static_cast<JpegFileSource*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegFileSource)));
        src->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kBufferSize));
        cinfo->src = &src->pub;
    }
    auto* src = reinterpret_cast<JpegFileSource*>(cinfo->src);
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    src->file = file;
    // An empty buffer makes libjpeg call fillInputBuffer for its first byte, so reading starts
    // wherever the file stands at that moment.
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
}

struct JpegFileDest {
    jpeg_destination_mgr pub;
    HANDLE file;
    JOCTET* buffer;
};

// Writes n buffered bytes; a short count is libjpeg's write error.
void writeBuffered(j_compress_ptr cinfo, uint32_t n) {
    auto* dst = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    uint32_t written = 0, code = 0;
    try {
        written = qimFileWrite(dst->file, dst->buffer, n);
    } catch (const StructuredException& e) {
        code = e.code();
    } catch (...) {
        code = QERR_WRITE;
    }
    if (code)
        failWithEngineError(reinterpret_cast<j_common_ptr>(cinfo), code);
    if (written != n)
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

extern "C" void initDestination(j_compress_ptr cinfo) {
    auto* dst = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    // The image pool is released when compression finishes or is aborted, so this buffer serves
    // one image. jpeg_start_compress calls this function, which is why the destination must be
    // installed before it.
    dst->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kBufferSize));
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kBufferSize;
}

extern "C" boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dst = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    // libjpeg calls this when the buffer is full and expects all of it to be written, whatever
    // free_in_buffer says at that point.
    writeBuffered(cinfo, kBufferSize);
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kBufferSize;
    return TRUE;
}

extern "C" void termDestination(j_compress_ptr cinfo) {
    auto* dst = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    // What is left after the last full buffer: with 3000 bytes free, 4096 - 3000 = 1096 are
    // written.
    const uint32_t n = kBufferSize - uint32_t(dst->pub.free_in_buffer);
    if (n > 0)
        writeBuffered(cinfo, n);
    dst->pub.next_output_byte = dst->buffer;
    dst->pub.free_in_buffer = kBufferSize;
}

void installDestination(j_compress_ptr cinfo, HANDLE file) {
    if (!cinfo->dest)
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegFileDest)));
    auto* dst = reinterpret_cast<JpegFileDest*>(cinfo->dest);
    dst->pub.init_destination = initDestination;
    dst->pub.empty_output_buffer = emptyOutputBuffer;
    dst->pub.term_destination = termDestination;
    dst->file = file;
}

// How runArmed ended.
enum ArmedResult { kReturned = 0, kCodecError = 1, kEngineError = 2 };

// Runs work(context) with libjpeg's error exit armed. This frame and the
// work functions hold no objects with destructors while libjpeg runs, so
// the error exit's longjmp skips nothing that must be destroyed. An engine
// error raised by the work itself is caught here and its code stored.
ArmedResult runArmed(ErrorManager* err, void (*work)(void*), void* context, uint32_t* thrown) {
    // setjmp gives 0 when arming and 1 when errorExit jumps back. Locals changed in between would
    // then be indeterminate, so the work functions leave their results in the heap job, where the
    // caller can still read them.
    if (setjmp(err->jump))
        return kCodecError;
    try {
        work(context);
    } catch (const StructuredException& e) {
        *thrown = e.code();
        return kEngineError;
    } catch (const std::bad_alloc&) {
        *thrown = QERR_NOMEMORY;
        return kEngineError;
    }
    return kReturned;
}

// The code to raise after a codec error: an engine error caught in a
// callback passes through unchanged.
uint32_t codecFailure(const ErrorManager& err, uint32_t otherwise) {
    return err.engineCode ? err.engineCode : otherwise;
}

// cinfo.err points at the err beside it, so a Decoder must not be copied or moved once initDecoder
// has run.
struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
};

void initDecoder(Decoder& d) {
    std::memset(&d, 0, sizeof d);
    // jpeg_std_error fills in all the standard handlers, so our exit has to be set after it. Both
    // must be in place before jpeg_create_decompress, which can already fail.
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = errorExit;
}

// Output components 1, 3 and 4 are grey, RGB and CMYK.
void requireKnownComponents(j_decompress_ptr cinfo) {
    // Has its final value only after jpeg_start_decompress. Other counts are refused because the
    // row code has no conversion for them.
    const int n = cinfo->output_components;
    if (n != 1 && n != 3 && n != 4)
        qimThrow(QERR_LAYOUT);
}

// Converts in place. The samples count as inverted, 255 meaning no ink: c = 200 and k = 128 give
// 200 * 128 / 255 = 100. Pixel x is read from 4x on and written from 3x on, so going left to right
// never overwrites a pixel not yet read.
void cmykRowToRgb(JSAMPROW row, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x) {
        const uint32_t c = row[4 * x], m = row[4 * x + 1], y = row[4 * x + 2], k = row[4 * x + 3];
        row[3 * x] = JSAMPLE(c * k / 255);
        row[3 * x + 1] = JSAMPLE(m * k / 255);
        row[3 * x + 2] = JSAMPLE(y * k / 255);
    }
}

// ---- import

struct ImportJob {
    Decoder dec;
    QimView* view;
    HANDLE file;
    QimPicture* picture;
    QimLayer* layer;
    QimBlockInfo** locked;  // one locked tile per tile column, qimMemAlloc
    uint32_t columns;
    bool decoded;
};

// Clears each slot, so JpegImport can call it again after any exit without unlocking a tile twice.
// The array is missing if the work ended before allocating it.
void unlockTiles(ImportJob& job) {
    for (uint32_t i = 0; job.locked && i < job.columns; ++i) {
        qimUnlockBlock(job.locked[i]);
        job.locked[i] = nullptr;
    }
}

// Spreads a batch of decoded rows over the tile columns. Each column keeps its current tile locked
// between calls, so a tile is locked once and not once per row; rows must therefore arrive from
// top to bottom.
void storeRows(ImportJob& job, JSAMPARRAY rows, uint32_t first, uint32_t count, uint32_t bytes, uint32_t tileW) {
    const uint32_t width = job.dec.cinfo.output_width;
    for (uint32_t c = 0, x = 0; x < width; ++c, x += tileW) {
        for (uint32_t r = 0; r < count; ++r) {
            const uint32_t y = first + r;
            QimBlockInfo*& b = job.locked[c];
            // Tested for each row because a batch can cross a tile border: a tile with bottom 128
            // holds rows up to 127 and is exchanged when y reaches 128.
            if (b && uint32_t(b->rect.bottom) <= y) {
                qimUnlockBlock(b);
                b = nullptr;
            }
            if (!b)
                b = qimLockBlockByPos(job.layer, int32_t(x), int32_t(y), 0);
            // Taken from the tile itself, so a narrower tile at the right edge copies only its own
            // pixels. Tile rows are addressed as packed, without padding, and x must be the tile's
            // left edge.
            const uint32_t tw = uint32_t(b->rect.right - b->rect.left);
            uint8_t* d = qimBlockPixels(b) + uint64_t(y - uint32_t(b->rect.top)) * tw * bytes;
            const JSAMPLE* s = rows[r] + uint64_t(x) * bytes;
            if (bytes == 3) {
                for (uint32_t i = 0; i < tw; ++i, d += 3, s += 3) {
                    d[0] = s[2];
                    d[1] = s[1];
                    d[2] = s[0];
                }
            } else {
                std::memcpy(d, s, tw);
            }
        }
    }
}

bool decodeIntoLayer(ImportJob& job) {
    j_decompress_ptr cinfo = &job.dec.cinfo;
    cinfo->scale_num = cinfo->scale_denom = 1;
    uint32_t tileW = uint32_t(hlp::getLayerInt(job.layer, QLP_TILE_W));
    uint32_t tileH = uint32_t(hlp::getLayerInt(job.layer, QLP_TILE_H));
    jpeg_start_decompress(cinfo);
    requireKnownComponents(cinfo);
    const uint32_t width = cinfo->output_width, height = cinfo->output_height;
    // Without a tile size in the layer, a single tile covers the whole image.
    if (tileW == 0 || tileH == 0) {
        tileW = width;
        tileH = height;
    }
    const int comps = cinfo->output_components;
    const uint32_t bpp = comps == 4 ? 24 : uint32_t(8 * comps), bytes = bpp / 8;
    hlp::showPercentage(job.view, 0);
    try {
        // An engine error here becomes a plain false, which JpegImport reports as QERR_DECODE.
        hlp::createTiledBlocks(job.layer, bpp, int32_t(width), int32_t(height), tileW, tileH);
    } catch (const StructuredException&) {
        return false;
    }
    // Rounds up so that a partial last column counts: width 1000 with tiles of 256 gives 1255 /
    // 256 = 4.
    job.columns = (width + tileW - 1) / tileW;
    job.locked = static_cast<QimBlockInfo**>(qimMemAlloc(uint32_t(job.columns * sizeof(QimBlockInfo*))));
    // Sized by the decoded components, not by the layer's depth, because CMYK rows arrive with
    // four bytes per pixel and shrink to three in this buffer.
    JSAMPARRAY rows = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                   width * JDIMENSION(comps), 8);
    uint32_t drawn = 0;
    while (cinfo->output_scanline < height) {
        const uint32_t done = cinfo->output_scanline;
        if (!(done & 16)) {
            if (hlp::getAbortFlag(job.view))
                break;
            hlp::drawLayerToView(job.layer, job.view, 0, int32_t(drawn), int32_t(width), int32_t(done),
                                 int32_t(uint64_t(done) * 100 / height));
            drawn = done;
        }
        // libjpeg may return fewer rows than asked for, so the loop goes by output_scanline and
        // not by steps of eight.
        const JDIMENSION n = jpeg_read_scanlines(cinfo, rows, 8);
        if (n < 1)
            break;
        if (comps == 4)
            for (JDIMENSION r = 0; r < n; ++r)
                cmykRowToRgb(rows[r], width);
        storeRows(job, rows, done, n, bytes, tileW);
    }
    unlockTiles(job);
    // An abort or a short decode. jpeg_finish_decompress raises an error while rows are still
    // unread, so it is called only for a complete image.
    if (cinfo->output_scanline < height)
        return false;
    jpeg_finish_decompress(cinfo);
    hlp::showPercentage(job.view, 100);
    return true;
}

// Pixels per metre from the JFIF density; 72 stands for "unknown".
void densityToResolution(j_decompress_ptr cinfo, int32_t& x, int32_t& y) {
    auto conv = [&](uint32_t d) -> int32_t {
        if (d == 0)
            return 72;
        // Per inch, 300 becomes 300 * 3937 / 100 = 11811; per centimetre, 118 becomes 11800.
        // libjpeg's densities have 16 bits, so the products fit.
        return cinfo->density_unit == 1 ? int32_t(d * 3937 / 100) : int32_t(d * 100);
    };
    if (cinfo->density_unit == 1 || cinfo->density_unit == 2) {
        x = conv(cinfo->X_density);
        y = conv(cinfo->Y_density);
    } else {
        x = y = 72;
    }
}

void importWork(void* context) {
    ImportJob& job = *static_cast<ImportJob*>(context);
    j_decompress_ptr cinfo = &job.dec.cinfo;
    jpeg_create_decompress(cinfo);
    installSource(cinfo, job.file);
    jpeg_read_header(cinfo, TRUE);
    // Checked before any layer or pixel memory exists, in 64 bits so the product cannot wrap. The
    // limit itself is allowed: 16384 x 16384 is exactly the default of 1 << 28.
    if (uint64_t(cinfo->image_width) * cinfo->image_height > jpegLimits().maxImagePixels)
        qimThrow(QERR_NOMEMORY);
    job.layer = qimCreateLayer();
    // The layer joins the picture before decoding, so tiles can be drawn as they fill. JpegImport
    // has to delete it if anything fails from here on.
    qimInsertLayer(job.picture, job.layer, 1);
    int32_t resX, resY;
    densityToResolution(cinfo, resX, resY);
    const int32_t bpp = cinfo->num_components == 1 ? 8 : 24;
    const int32_t w = int32_t(cinfo->image_width), h = int32_t(cinfo->image_height);
    hlp::setPictureInt(job.picture, QPP_WIDTH, w);
    hlp::setPictureInt(job.picture, QPP_HEIGHT, h);
    hlp::setPictureInt(job.picture, QPP_RES_X, resX);
    hlp::setPictureInt(job.picture, QPP_RES_Y, resY);
    hlp::setPictureInt(job.picture, QPP_DEPTH, bpp);
    hlp::setLayerInt(job.layer, QLP_DEPTH, bpp);
    hlp::setLayerInt(job.layer, QLP_OPACITY, 255);
    hlp::setLayerInt(job.layer, QLP_RES_X, resX);
    hlp::setLayerInt(job.layer, QLP_RES_Y, resY);
    hlp::setLayerInt(job.layer, QLP_WIDTH, w);
    hlp::setLayerInt(job.layer, QLP_HEIGHT, h);
    if (bpp == 8) {
        QimPalette* grey = hlp::newGreyRamp();
        // The property's value is the pointer itself, hence its address and the size of a pointer.
        qimSetLayerProperty(job.layer, QLP_PALETTE, &grey, int32_t(sizeof grey));
    }
    hlp::ioPrepareView(job.view);
    job.decoded = decodeIntoLayer(job);
}

QimPicture* requirePicture(QimView* view, HANDLE file) {
    QimPicture* picture = view ? qimGetViewPicture(view) : nullptr;
    if (!picture || !file)
        qimThrow(QERR_NOOBJECT);
    return picture;
}

// Passes the block on by pointer. The callers neither use nor free it afterwards.
void setThumb(QimPicture* picture, QimBlockInfo* block) {
    qimSetPictureProperty(picture, QPP_THUMB, &block, int32_t(sizeof block));
}

// ---- thumbnails

struct ThumbJob {
    Decoder dec;
    QimView* view;
    HANDLE file;
    bool fit;
    // The thumbnail in progress, which JpegDecodeThumbnail deletes; only a finished one moves to
    // result.
    QimBlockInfo* block;
    QimBlockInfo* result;
};

void putPixel(uint8_t* d, const JSAMPLE* s, int comps) {
    if (comps == 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    } else if (comps == 4) {
        const uint32_t k = s[3];
        d[0] = uint8_t(s[2] * k / 255);
        d[1] = uint8_t(s[1] * k / 255);
        d[2] = uint8_t(s[0] * k / 255);
    } else {
        d[0] = s[0];
    }
}

// How often the image can be halved and still exceed the box on this axis. For box 160 and size
// 4000, v reaches 5120 after five doublings, so the answer is 4; size 640 gives 1. box must not be
// 0, or the loop would never end.
int doublings(uint32_t box, uint32_t size) {
    int k = 0;
    for (uint64_t v = box; v < size; v *= 2)
        ++k;
    return k > 0 ? k - 1 : 0;
}

void thumbWork(void* context) {
    ThumbJob& job = *static_cast<ThumbJob*>(context);
    j_decompress_ptr cinfo = &job.dec.cinfo;
    jpeg_create_decompress(cinfo);
    installSource(cinfo, job.file);
    jpeg_read_header(cinfo, TRUE);
    cinfo->scale_num = cinfo->scale_denom = 1;
    if (job.fit) {
        // Lets libjpeg shrink while decoding, which is much cheaper than decoding in full; its
        // smallest scale is 1/8, hence the cap at 3. 4000 x 3000 gives 4 on both axes, capped to
        // 3, and decodes as 500 x 375.
        int k = std::max(doublings(kBoxW, cinfo->image_width), doublings(kBoxH, cinfo->image_height));
        cinfo->scale_denom = 1u << std::min(k, 3);
    } else if (cinfo->image_width > uint32_t(kMaxThumbnailSide) || cinfo->image_height > uint32_t(kMaxThumbnailSide)) {
        return;
    }
    jpeg_start_decompress(cinfo);
    requireKnownComponents(cinfo);
    const uint32_t sw = cinfo->output_width, sh = cinfo->output_height;
    const int comps = cinfo->output_components;
    uint32_t tw = sw, th = sh;
    // An image smaller than the box both ways keeps its size; nothing is enlarged. The products
    // compare the aspect ratios without division: 500 x 375 gives 60000 on both sides, so the
    // height is set to 120 and the width becomes 500 * 120 / 375 = 160.
    if (job.fit && !(sw < uint32_t(kBoxW) && sh < uint32_t(kBoxH))) {
        if (uint64_t(sw) * kBoxH > uint64_t(sh) * kBoxW) {
            tw = kBoxW;
            // A very flat image would round to no rows: 500 x 2 gives 2 * 160 / 500 = 0, raised to
            // 1.
            th = std::max<uint32_t>(uint32_t(uint64_t(sh) * kBoxW / sw), 1);
        } else {
            tw = std::max<uint32_t>(uint32_t(uint64_t(sw) * kBoxH / sh), 1);
            th = kBoxH;
        }
    }
    job.block = hlp::newThumbnailBlock(int32_t(tw), int32_t(th), comps == 1 ? 8 : 24);
    if (!job.block)
        return;
    const uint32_t outBytes = comps == 1 ? 1 : 3;
    const uint32_t stride = hlp::paddedRow(uint64_t(tw) * outBytes);
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                  sw * JDIMENSION(comps), 1);
    uint32_t produced = 0;
    if (job.fit) {
        // Picks the nearest source pixel without averaging. From 320 x 240 to 160 x 120 both steps
        // are 2, so every second pixel of every second row is taken.
        const float xStep = float(sw) / float(tw), yStep = float(sh) / float(th);
        float y = 0;
        uint32_t read = 0;
        bool stopped = false;
        for (; produced < th && !stopped; ++produced, y += yStep) {
            // The clamp keeps rounding in the summed steps from asking for a row past the end.
            // libjpeg delivers rows only in order, so the inner loop reads on until the buffer
            // holds the wanted one.
            const uint32_t wanted = std::min(uint32_t(y), sh - 1);
            while (read <= wanted) {
                if (read % 16 != 0 && hlp::getAbortFlag(job.view)) {
                    stopped = true;
                    break;
                }
                hlp::showPercentage(job.view, int32_t(uint64_t(read) * 100 / sh));
                if (jpeg_read_scanlines(cinfo, row, 1) != 1) {
                    stopped = true;
                    break;
                }
                ++read;
            }
            if (stopped)
                break;
            uint8_t* d = qimBlockPixels(job.block) + uint64_t(produced) * stride;
            float x = 0;
            for (uint32_t j = 0; j < tw; ++j, x += xStep, d += outBytes)
                putPixel(d, row[0] + uint64_t(std::min(uint32_t(x), sw - 1)) * comps, comps);
        }
    } else {
        for (; produced < th; ++produced) {
            if (jpeg_read_scanlines(cinfo, row, 1) != 1)
                break;
            uint8_t* d = qimBlockPixels(job.block) + uint64_t(produced) * stride;
            for (uint32_t j = 0; j < tw; ++j, d += outBytes)
                putPixel(d, row[0] + uint64_t(j) * comps, comps);
        }
    }
    // Stopped early: result stays null, and the caller deletes the partial block.
    if (produced < th)
        return;
    if (comps == 1) {
        // The grey thumbnail becomes a 24-bit one. job.block owns the old block until the new one
        // exists, so an engine error in between leaks nothing.
        QimBlockInfo* full = hlp::thumbToTrueColor(job.block, nullptr);
        qimDeleteBlock(job.block);
        job.block = full;
        if (!full)
            return;
    }
    // Sampling can end before the last source row: with 240 rows and step 2 the last one wanted is
    // 238. Finishing then would raise a codec error and lose the thumbnail, so the codec is simply
    // destroyed later.
    if (cinfo->output_scanline >= sh)
        jpeg_finish_decompress(cinfo);
    hlp::showPercentage(job.view, 100);
    job.result = job.block;
    job.block = nullptr;
}

// ---- export

struct ExportJob {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    QimView* view;
    HANDLE file;
    int32_t width, height;
    int quality;
    bool progressive;
    QimBlockInfo* rowBlock;
    bool ok;
};

// Merges the view's layers for a band of rows into rowBlock, then swaps blue and red for libjpeg.
// The rectangle selects the band, and the merged rows are read as packed. An engine error becomes
// false and ends the export without an engine code.
bool composeRows(ExportJob& job, uint32_t first, uint32_t count, JSAMPARRAY rows) {
    QimBlockInfo* b = job.rowBlock;
    b->kind = QBK_PIXELS;
    b->rect = {0, int32_t(first), job.width, int32_t(first + count)};
    b->depth = 24;
    try {
        qimMergeLayers(b, nullptr, job.view, &b->rect);
    } catch (const StructuredException&) {
        return false;
    }
    const uint8_t* s = qimBlockPixels(b);
    for (uint32_t r = 0; r < count; ++r) {
        JSAMPROW d = rows[r];
        for (int32_t x = 0; x < job.width; ++x, s += 3, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
    return true;
}

void exportWork(void* context) {
    ExportJob& job = *static_cast<ExportJob*>(context);
    j_compress_ptr cinfo = &job.cinfo;
    jpeg_create_compress(cinfo);
    installDestination(cinfo, job.file);
    cinfo->image_width = JDIMENSION(job.width);
    cinfo->image_height = JDIMENSION(job.height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    // Needs in_color_space and resets quality, scan script and density, so those are set after it.
    // libjpeg itself brings the quality into 1 to 100.
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, job.quality, TRUE);
    if (job.progressive)
        jpeg_simple_progression(cinfo);
    cinfo->density_unit = 1;
    cinfo->X_density = cinfo->Y_density = 200;
    jpeg_start_compress(cinfo, TRUE);
    hlp::showPercentage(job.view, 0);
    // Room for eight 24-bit rows, the largest band the loop asks for; at width 800 that is 48 +
    // 19200 bytes. A larger band needs a larger block and more sample rows.
    job.rowBlock = qimCreateBlock(int32_t(48 + uint64_t(job.width) * 3 * 8), 0);
    JSAMPARRAY rows = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                   JDIMENSION(job.width) * 3, 8);
    uint32_t written = 0;
    const uint32_t height = uint32_t(job.height);
    while (written < height) {
        if (written % 16 != 0 && hlp::getAbortFlag(job.view))
            break;
        hlp::showPercentage(job.view, int32_t(uint64_t(written) * 100 / height));
        // The last band may be shorter: height 20 is written as 8, 8 and 4 rows.
        const uint32_t n = std::min<uint32_t>(8, height - written);
        if (!composeRows(job, written, n, rows) || jpeg_write_scanlines(cinfo, rows, n) != n)
            return;
        written += n;
    }
    qimDeleteBlock(job.rowBlock);
    // Cleared because JpegExport deletes rowBlock again after every outcome.
    job.rowBlock = nullptr;
    // After an abort rows are missing, and libjpeg answers this call with a codec error. The
    // export then ends with ok unset and JpegExport returns false.
    jpeg_finish_compress(cinfo);
    hlp::showPercentage(job.view, 100);
    job.ok = true;
}

// The libjpeg records are large and must not move while armed: jobs live
// on the heap, zero-filled like the C structures they hold.
template <class Job>
Job* newJob() {
    // No constructor runs here and no destructor in freeJob, so a job may hold only plain data.
    // The cleanup code relies on the null pointers and false flags that the zero fill leaves.
    void* p = ::operator new(sizeof(Job));
    std::memset(p, 0, sizeof(Job));
    return static_cast<Job*>(p);
}
template <class Job>
void freeJob(Job* job) {
    ::operator delete(job);
}

}  // namespace

// Looks for FF D8 FF in the next 1024 bytes and leaves the file at the marker, or back at the
// start if there is none. With ten bytes in front, the file ends up ten bytes further on.
bool JpegFindSoi(HANDLE file) {
    uint8_t* buffer = nullptr;
    try {
        const uint32_t start = fileTell(file);
        buffer = static_cast<uint8_t*>(qimMemAlloc(1024));
        const uint32_t n = qimFileRead(file, buffer, 1024);
        // An empty read counts as found, as does an engine error below, so the failure shows up in
        // the later reads and not as a wrong format.
        bool found = n == 0;
        uint32_t at = 0;
        for (uint32_t i = 0; !found && i + 3 <= n; ++i)
            if (buffer[i] == 0xFF && buffer[i + 1] == 0xD8 && buffer[i + 2] == 0xFF) {
                found = true;
                at = i;
            }
        qimMemFree(buffer);
        // Keeps the handler from freeing the buffer a second time if fileSeek throws.
        buffer = nullptr;
        fileSeek(file, uint64_t(start) + (found ? at : 0));
        return found;
    } catch (const StructuredException&) {
        qimMemFree(buffer);
        return true;
    }
}

void JpegImport(QimView* view, HANDLE file) {
    QimPicture* picture = requirePicture(view, file);
    if (!JpegFindSoi(file))
        qimThrow(QERR_FORMAT);
    {
        CExifApp1Ref exif;
        if (exif.FindAndRead(file)) {
            exif.ApplyToPicture(picture);
            if (QimBlockInfo* t = exif.GetThumbnail())
                setThumb(picture, t);
        }
    }
    // The Exif reader has used the file, so the search starts over from the beginning.
    fileSeek(file, 0);
    if (!JpegFindSoi(file))
        qimThrow(QERR_FORMAT);
    ImportJob* job = newJob<ImportJob>();
    initDecoder(job->dec);
    job->view = view;
    job->file = file;
    job->picture = picture;
    uint32_t thrown = 0;
    const ArmedResult r = runArmed(&job->dec.err, importWork, job, &thrown);
    // Runs for every outcome: a codec or engine error leaves the work function with tiles still
    // locked. They are released before the layer they belong to can be deleted.
    unlockTiles(*job);
    qimMemFree(job->locked);
    jpeg_destroy_decompress(&job->dec.cinfo);
    uint32_t code = 0;
    if (r == kCodecError)
        code = codecFailure(job->dec.err, QERR_DECODE);
    else if (r == kEngineError)
        code = thrown;
    else if (!job->decoded)
        code = QERR_DECODE;
    if (code)
        qimDeleteLayer(job->layer);
    freeJob(job);
    if (code)
        qimThrow(code);
}

namespace {

struct HeaderJob {
    Decoder dec;
    HANDLE file;
};

void headerWork(void* context) {
    HeaderJob& job = *static_cast<HeaderJob*>(context);
    jpeg_create_decompress(&job.dec.cinfo);
    installSource(&job.dec.cinfo, job.file);
    jpeg_read_header(&job.dec.cinfo, TRUE);
}

}  // namespace

void JpegInfo(QimView* view, HANDLE file) {
    QimPicture* picture = requirePicture(view, file);
    if (!JpegFindSoi(file))
        qimThrow(QERR_FORMAT);
    HeaderJob* job = newJob<HeaderJob>();
    initDecoder(job->dec);
    job->file = file;
    uint32_t thrown = 0;
    const ArmedResult r = runArmed(&job->dec.err, headerWork, job, &thrown);
    // Copied out before the codec and the job are gone. The values are used only once the code
    // below turns out to be 0.
    const int32_t w = int32_t(job->dec.cinfo.image_width), h = int32_t(job->dec.cinfo.image_height);
    jpeg_destroy_decompress(&job->dec.cinfo);
    const uint32_t code = r == kCodecError ? codecFailure(job->dec.err, QERR_DECODE) : r == kEngineError ? thrown : 0;
    freeJob(job);
    if (code)
        qimThrow(code);
    hlp::setPictureInt(picture, QPP_WIDTH, w);
    hlp::setPictureInt(picture, QPP_HEIGHT, h);
    {
        // An embedded thumbnail saves decoding the image. It is cut to the picture's aspect
        // because its own may differ.
        CExifApp1Ref exif;
        if (exif.FindAndRead(file)) {
            exif.ApplyToPicture(picture);
            if (QimBlockInfo* t = exif.GetThumbnail()) {
                ThumbnailCropToAspect(t, w, h);
                setThumb(picture, t);
                return;
            }
        }
    }
    fileSeek(file, 0);
    if (!JpegFindSoi(file))
        qimThrow(QERR_FORMAT);
    QimBlockInfo* t = JpegDecodeThumbnail(view, file, true);
    // A codec error without an engine code, or an abort, comes back as null and not as an
    // exception.
    if (!t)
        qimThrow(QERR_DECODE);
    setThumb(picture, t);
}

QimBlockInfo* JpegDecodeThumbnail(QimView* view, HANDLE file, bool fit) {
    if (!file)
        return nullptr;
    ThumbJob* job = newJob<ThumbJob>();
    initDecoder(job->dec);
    job->view = view;
    job->file = file;
    job->fit = fit;
    uint32_t thrown = 0;
    const ArmedResult r = runArmed(&job->dec.err, thumbWork, job, &thrown);
    jpeg_destroy_decompress(&job->dec.cinfo);
    qimDeleteBlock(job->block);
    QimBlockInfo* result = job->result;
    // Differs from the import: a pure codec error leaves the code at 0 and gives null, so only
    // engine errors are raised.
    const uint32_t code = r == kCodecError ? job->dec.err.engineCode : r == kEngineError ? thrown : 0;
    freeJob(job);
    if (code) {
        qimDeleteBlock(result);
        qimThrow(code);
    }
    return r == kReturned ? result : nullptr;
}

// Cuts the block in place to the aspect of width x height by moving pixels and shrinking the
// rectangle. For 1500 x 1000 and a block of 160 x 120, sx is 9.375 and sy 8.33, so 1000 / 9.375 =
// 106 rows stay. Equal ratios change nothing.
void ThumbnailCropToAspect(QimBlockInfo* block, int32_t width, int32_t height) {
    if (!block)
        return;
    const int32_t bw = block->rect.right - block->rect.left, bh = block->rect.bottom - block->rect.top;
    if (bw <= 0 || bh <= 0 || width <= 0 || height <= 0)
        return;
    const double sx = double(width) / bw, sy = double(height) / bh;
    const uint32_t bits = block->depth, bytes = bits / 8 ? bits / 8 : 1;
    const uint32_t stride = uint32_t((uint64_t(bw) * bits + 31) / 32 * 4);
    uint8_t* p = qimBlockPixels(block);
    if (sx > sy) {
        const int32_t n = std::clamp(int32_t(height / sx), 1, bh);
        // In that example (120 - 106) / 2 + 1 = 8 rows go at the top. The minimum keeps the window
        // inside the block when hardly any rows are cut.
        const int32_t skip = std::min((bh - n) / 2 + 1, bh - n);
        std::memmove(p, p + uint64_t(skip) * stride, uint64_t(n) * stride);
        block->rect.bottom = block->rect.top + n;
    } else if (sx < sy) {
        const int32_t n = std::clamp(int32_t(width / sy), 1, bw);
        const int32_t left = (bw - n) / 2;
        const uint32_t newStride = uint32_t((uint64_t(n) * bits + 31) / 32 * 4);
        // Narrower rows also get a shorter stride: from 120 to 106 pixels at 24 bits it drops from
        // 360 to 320 bytes. Rows only move towards the start, so working from the top never
        // overwrites one still to be moved.
        for (int32_t y = 0; y < bh; ++y)
            std::memmove(p + uint64_t(y) * newStride, p + uint64_t(y) * stride + uint64_t(left) * bytes,
                         size_t(n) * bytes);
        block->rect.right = block->rect.left + n;
    }
}

bool JpegExport(HANDLE file, QimPicture* picture, int quality, bool progressive, QimView* view) {
    ExportJob* job = newJob<ExportJob>();
    job->cinfo.err = jpeg_std_error(&job->err.pub);
    job->err.pub.error_exit = errorExit;
    job->view = view;
    job->file = file;
    job->width = hlp::getPictureInt(picture, QPP_WIDTH, 800);
    job->height = hlp::getPictureInt(picture, QPP_HEIGHT, 600);
    job->quality = quality;
    job->progressive = progressive;
    uint32_t thrown = 0;
    const ArmedResult r = runArmed(&job->err, exportWork, job, &thrown);
    jpeg_destroy_compress(&job->cinfo);
    qimDeleteBlock(job->rowBlock);
    // False covers codec errors, aborts and failed merges. Engine errors that carry a code are
    // raised instead, after the cleanup.
    const bool ok = r == kReturned && job->ok;
    const uint32_t code = r == kCodecError ? job->err.engineCode : r == kEngineError ? thrown : 0;
    freeJob(job);
    if (code)
        qimThrow(code);
    return ok;
}

}  // namespace qimexif
