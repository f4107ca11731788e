// JPEG photos as YCC lines, decoded by libjpeg straight into its YCbCr
// colour space so that the correction library sees the camera's values.
#include "pim_epson/EpImageUtil.h"

#include "FileBytes.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

// `manager` must stay the first member: libjpeg keeps only a pointer to it, and OnError casts that
// pointer back to the whole record to find `jump`.
struct ErrorJump {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return. The jump lands in
// the setjmp of the call now running.
void OnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }
void OnMessage(j_common_ptr) {}

// `bytes` has to outlive the decode, because jpeg_mem_src reads from it in place.
struct YccDecode {
    std::vector<uint8_t> bytes;
    jpeg_decompress_struct info{};
    ErrorJump error{};
    bool active = false;
};

YccDecode g_decode;

// `active` tells whether `info` has been created, so this works at any point, including twice in a
// row.
void Finish() {
    if (g_decode.active)
        jpeg_destroy_decompress(&g_decode.info);
    g_decode.active = false;
    g_decode.bytes.clear();
}

}  // namespace

EPUTIL_API int BeginYccDecode(const char* path, int* width, int* height) {
    Finish();
    if (!width || !height || !pim_epson::ReadFileBytes(path, g_decode.bytes))
        return -1;
    jpeg_decompress_struct& info = g_decode.info;
    info.err = jpeg_std_error(&g_decode.error.manager);
    g_decode.error.manager.error_exit = OnError;
    g_decode.error.manager.output_message = OnMessage;
    if (setjmp(g_decode.error.jump)) {
        Finish();
        return -1;
    }
    // The error manager is set before this call because creation itself can already report an
    // error.
    jpeg_create_decompress(&info);
    g_decode.active = true;
    jpeg_mem_src(&info, g_decode.bytes.data(), static_cast<unsigned long>(g_decode.bytes.size()));
    // Exactly three components are required, so grey and CMYK photos are refused.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.num_components != 3 || info.image_width < 1 ||
        info.image_height < 1 || info.image_width > unsigned(kEpMaxSide) || info.image_height > unsigned(kEpMaxSide)) {
        Finish();
        return -1;
    }
    info.out_color_space = JCS_YCbCr;
    jpeg_start_decompress(&info);
    if (info.output_components != 3) {
        Finish();
        return -1;
    }
    *width = int(info.output_width);
    *height = int(info.output_height);
    return 0;
}

EPUTIL_API int GetYccLine(uint8_t* line, int* more) {
    if (!g_decode.active || !line || !more || g_decode.info.output_scanline >= g_decode.info.output_height)
        return -1;
    // Armed again in each call: the jump point set by BeginYccDecode died when that function
    // returned.
    if (setjmp(g_decode.error.jump)) {
        Finish();
        return -1;
    }
    JSAMPROW row = line;
    if (jpeg_read_scanlines(&g_decode.info, &row, 1) != 1)
        return -1;
    *more = g_decode.info.output_scanline < g_decode.info.output_height ? 1 : 0;
    return 0;
}

EPUTIL_API void EndYccDecode() {
    // A decode stopped early is not finished by libjpeg: destroying it
    // releases everything either way.
    Finish();
}
