/*
 * Writes a view's composed picture as an uncompressed 24-bit BMP, bottom row first. Size checks
 * come before any output, then a 54-byte header goes out at position 0, then the pixels in strips.
 * One block is reused for the strips: the layers are merged into it and its rows are copied
 * through a padded row buffer to the file. Once the block exists, a StructuredException is caught
 * so that the block can be deleted before the same code is raised again.
 */
#include "BmpFormat.h"

#include <cstring>
#include <vector>

using lh::win32::StructuredException;

namespace dib {

namespace {

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

void writeAll(HANDLE file, const void* data, uint32_t n) {
    if (qimFileWrite(file, data, n) != n)
        qimThrow(QERR_WRITE);
}

constexpr int32_t kStripRows = 8;

}  // namespace

void BmpExport(QimView* view, HANDLE file) {
    QimPicture* picture = view ? qimGetViewPicture(view) : nullptr;
    if (!picture)
        qimThrow(QERR_NOOBJECT);
    int32_t w = 0, h = 0;
    qimGetPictureProperty(picture, QPP_WIDTH, &w, 4);
    qimGetPictureProperty(picture, QPP_HEIGHT, &h, 4);
    // Rows are padded to a multiple of 4 bytes: w = 5 needs 15 bytes and gets (120 + 31) / 32 * 4
    // = 16. Negative sizes count as 0, so the unsigned arithmetic cannot wrap before the check
    // below.
    const uint64_t rowSize = (24 * uint64_t(w > 0 ? w : 0) + 31) / 32 * 4;
    const uint64_t fileSize = 54 + uint64_t(h > 0 ? h : 0) * rowSize;
    if (w <= 0 || h <= 0 || fileSize > 0xFFFFFFFFu)
        qimThrow(QERR_EXPORT);

    uint8_t head[54] = {'B', 'M'};
    put32(head + 2, uint32_t(fileSize));
    put32(head + 10, 54);
    put32(head + 14, 40);
    put32(head + 18, uint32_t(w));
    put32(head + 22, uint32_t(h));
    put16(head + 26, 1);
    put16(head + 28, 24);
    qimFileSetPos(file, 0, 0);
    writeAll(file, head, sizeof head);

    // The padding behind each row's pixels stays zero.
    std::vector<uint8_t> row(size_t(rowSize), 0);
    const uint64_t blockBytes = sizeof(QimBlockInfo) + uint64_t(w) * 3 * kStripRows;
    if (blockBytes > QIM_MAX_ALLOC_BYTES)
        qimThrow(QERR_NOMEMORY);
    QimBlockInfo* block = qimCreateBlock(int32_t(blockBytes), 0);
    try {
        // A positive height in the header means bottom-up rows, so strips and rows both run
        // upwards: h = 20 writes rows 19 to 12, 11 to 4, then 3 to 0.
        for (int32_t bottom = h; bottom > 0; bottom -= kStripRows) {
            const int32_t top = bottom > kStripRows ? bottom - kStripRows : 0;
            block->kind = QBK_PIXELS;
            block->depth = 24;
            block->rect = {0, top, w, bottom};
            std::memset(qimBlockPixels(block), 0, size_t(w) * 3 * kStripRows);
            qimMergeLayers(block, nullptr, view, &block->rect);
            for (int32_t y = bottom - 1; y >= top; --y) {
                std::memcpy(row.data(), qimBlockPixels(block) + size_t(y - top) * w * 3, size_t(w) * 3);
                writeAll(file, row.data(), uint32_t(rowSize));
            }
        }
    } catch (const StructuredException& e) {
        const uint32_t code = e.code();
        qimDeleteBlock(block);
        qimThrow(code);
    }
    qimDeleteBlock(block);
}

}  // namespace dib
