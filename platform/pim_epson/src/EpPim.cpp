// The correction library's stand-in: it reads the photo's print-matching
// kind with the suite's one PrintIM test, keeps the lines written in and
// hands them back corrected (RGB unchanged, YCC converted to RGB).
#include "pim_epson/EpPim.h"

#include "PrintImBlock.h"
#include "win32.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

// A photo with a PrintIM block reads as kind 6 (the camera's full set).
constexpr int kKindWithBlock = 6;
constexpr int kMaxLines = 30000;
constexpr int kMaxWidth = 30000;

// A handle passes through these stages once, in this order, and no call leads back, so each photo
// corrected needs a newly opened handle.
enum class Stage { Opened, Input, InputDone, Output, OutputDone };

// One open photo; the handle given to the caller is a pointer to it. `data` holds `lines` rows of
// `width` x 3 bytes in the order written. The rows are RGB already, as YCC is converted on the way
// in.
struct Image {
    uint32_t magic = 0x50494D32;  // "PIM2": a handle that is one of ours
    int kind = 0;
    int mode = 0;
    bool ycc = false;
    bool asked = false;
    Stage stage = Stage::Opened;
    int width = 0;
    int lines = 0;
    std::vector<uint8_t> data;
    int written = 0;
    int read = 0;
};

// Shared by all open images, not kept per handle.
std::atomic<int> g_extraLines{0};

// Null for a null handle or a record without the mark; callers turn that into kEpPimErrorHandle.
Image* Of(EpPimHandle handle) {
    auto* image = static_cast<Image*>(handle);
    return image && image->magic == 0x50494D32 ? image : nullptr;
}

uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Full-range YCbCr (as JPEG stores it) to RGB, in 16.16 fixed point.
void YccToRgb(uint8_t* p) {
    // The inputs are copied out first because the results overwrite the same three bytes.
    int y = p[0], cb = p[1] - 128, cr = p[2] - 128;
    // Adding 32768, half of 65536, rounds the shifted product to nearest. With Y 76 and Cr 255,
    // `cr` is 127, the product term gives 178 and red becomes 254.
    p[0] = Clamp(y + ((91881 * cr + 32768) >> 16));
    p[1] = Clamp(y - ((22554 * cb + 46802 * cr - 32768) >> 16));
    p[2] = Clamp(y + ((116130 * cb + 32768) >> 16));
}

// Checks everything before storing anything, so refused sizes leave the image as it was.
int Begin(Image* image, EpPimLines* lines) {
    if (!lines || lines->lines < 1 || lines->lines > kMaxLines || lines->width < 1 || lines->width > kMaxWidth)
        return kEpPimErrorBuffer;
    image->lines = lines->lines;
    image->width = lines->width;
    return kEpPimOk;
}

}  // namespace

// kEpPimNoData still hands out a handle, which the caller must close like any other. On errors the
// handle reads null, provided there was a place to store it.
EPPIM_API int EpPimOpenImage(const char* path, EpPimHandle* handle) {
    if (!handle)
        return kEpPimErrorHandle;
    *handle = nullptr;
    if (!path || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return kEpPimErrorFile;
    auto* image = new Image;
    // Any answer but 1 from the block search counts as a photo without data, not as a failure to
    // open.
    image->kind = pim_block::FindPrintImBlock(path) == 1 ? kKindWithBlock : 0;
    *handle = image;
    return image->kind ? kEpPimOk : kEpPimNoData;
}

EPPIM_API int EpPimCloseImage(EpPimHandle handle) {
    Image* image = Of(handle);
    if (!image)
        return kEpPimErrorHandle;
    image->magic = 0;
    delete image;
    return kEpPimOk;
}

// Meant to be asked twice before EpPimBeginCorrection. The first call uses up `asked` whatever it
// asks: 601 answers 4, 602 answers kEpPimErrorState. Only a later call sets `ycc`; without it the
// lines are taken as RGB.
EPPIM_API int EpPimQuery(EpPimHandle handle, int what) {
    Image* image = Of(handle);
    if (!image || (what != kEpPimQueryYcc && what != kEpPimQueryRgb))
        return kEpPimErrorHandle;
    if (image->stage != Stage::Opened)
        return kEpPimErrorState;
    // The first question is whether lines are taken; the next one, after
    // the photo is decoded, names the kind of lines that follow.
    if (!image->asked) {
        image->asked = true;
        return what == kEpPimQueryYcc ? int(kEpPimReady) : int(kEpPimErrorState);
    }
    image->ycc = what == kEpPimQueryYcc;
    return kEpPimOk;
}

// The quality must be 100 or 200 but changes nothing in the result.
EPPIM_API int EpPimBeginCorrection(EpPimHandle handle, EpPimLines* lines, int quality) {
    Image* image = Of(handle);
    if (!image || (quality != 100 && quality != 200))
        return kEpPimErrorHandle;
    if (image->stage != Stage::Opened)
        return kEpPimErrorState;
    // The stage moves on only after this succeeds, so a caller may try again with other sizes.
    int status = Begin(image, lines);
    if (status != kEpPimOk)
        return status;
    // The cast keeps the product out of int: 30000 x 30000 x 3 is 2,700,000,000, past the int
    // maximum.
    image->data.assign(size_t(image->lines) * image->width * 3, 0);
    image->written = 0;
    image->stage = Stage::Input;
    return kEpPimOk;
}

EPPIM_API int EpPimWriteLine(EpPimHandle handle, const uint8_t* line) {
    Image* image = Of(handle);
    if (!image || !line)
        return kEpPimErrorHandle;
    if (image->stage != Stage::Input || image->written >= image->lines)
        return kEpPimErrorState;
    // Lines fill the buffer in calling order; there is no line number to pass.
    uint8_t* to = image->data.data() + size_t(image->written++) * image->width * 3;
    std::memcpy(to, line, size_t(image->width) * 3);
    // The conversion runs on the stored copy, leaving the caller's line unchanged.
    if (image->ycc)
        for (int x = 0; x < image->width; ++x)
            YccToRgb(to + x * 3);
    return kEpPimOk;
}

EPPIM_API int EpPimEndInput(EpPimHandle handle) {
    Image* image = Of(handle);
    if (!image)
        return kEpPimErrorHandle;
    // Input can end only when exactly the announced number of lines has been written.
    if (image->stage != Stage::Input || image->written != image->lines)
        return kEpPimErrorState;
    image->stage = Stage::InputDone;
    return kEpPimOk;
}

EPPIM_API int EpPimBeginOutput(EpPimHandle handle, EpPimLines* lines, int quality) {
    Image* image = Of(handle);
    if (!image || (quality != 100 && quality != 200))
        return kEpPimErrorHandle;
    if (image->stage != Stage::InputDone)
        return kEpPimErrorState;
    // Output must name the same line count and width as the input did, since the stored rows are
    // copied out without resizing.
    if (!lines || lines->lines != image->lines || lines->width != image->width)
        return kEpPimErrorBuffer;
    image->read = 0;
    image->stage = Stage::Output;
    return kEpPimOk;
}

// `line` is only checked against the range; the answer does not depend on how many lines have been
// read. Errors are negative, so a caller can tell them from counts.
EPPIM_API int EpPimReadLineCount(EpPimHandle handle, int line) {
    Image* image = Of(handle);
    if (!image)
        return kEpPimErrorHandle;
    if (image->stage != Stage::Output)
        return kEpPimErrorState;
    if (line < 0 || line >= image->lines)
        return kEpPimErrorNoLine;
    // One corrected line is ready for every line asked about.
    return 1 + g_extraLines.load();
}

EPPIM_API int EpPimGetLine(EpPimHandle handle, uint8_t* row) {
    Image* image = Of(handle);
    if (!image || !row)
        return kEpPimErrorHandle;
    if (image->stage != Stage::Output)
        return kEpPimErrorState;
    // The test fault keeps serving the last line past the end.
    if (image->read >= image->lines && g_extraLines.load() == 0)
        return kEpPimErrorBuffer;
    // Stops at the last row: with 3 lines and the test fault on, successive calls serve rows 0, 1,
    // 2, 2. `read` still goes on counting.
    int line = std::min(image->read++, image->lines - 1);
    std::memcpy(row, image->data.data() + size_t(line) * image->width * 3, size_t(image->width) * 3);
    return kEpPimOk;
}

EPPIM_API int EpPimEndOutput(EpPimHandle handle) {
    Image* image = Of(handle);
    if (!image)
        return kEpPimErrorHandle;
    // Every line must have been fetched, and none beyond them: 4 reads of a 3-line image give
    // kEpPimErrorState.
    if (image->stage != Stage::Output || image->read != image->lines)
        return kEpPimErrorState;
    image->stage = Stage::OutputDone;
    return kEpPimOk;
}

// Answers at any stage, unlike the line calls.
EPPIM_API int EpPimGetInfo(EpPimHandle handle, EpPimInfo* info) {
    Image* image = Of(handle);
    if (!image || !info)
        return kEpPimErrorHandle;
    info->kind = image->kind;
    info->version = 0x0300;
    return kEpPimOk;
}

EPPIM_API int EpPimSetMode(EpPimHandle handle, int mode) {
    Image* image = Of(handle);
    if (!image || (mode != 2 && mode != 6))
        return kEpPimErrorHandle;
    image->mode = mode;
    return kEpPimOk;
}

// A negative count is stored as 0, so the fault can only add lines.
EPPIM_API void EpPimTestSetExtraLines(int extra) { g_extraLines.store(extra < 0 ? 0 : extra); }
