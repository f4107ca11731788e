// Build step: writes the program's icon as a PNG.
//   lumenharbor_icon OUTPUT.png SIZE
#include "ProductIcon.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number, so "abc" is refused like 0 or -5, while "64px"
    // passes as 64.
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: lumenharbor_icon OUTPUT.png SIZE\n");
        return 2;
    }
    int size = std::atoi(argv[2]);
    std::vector<uint32_t> argb = host::productIcon(size);
    std::vector<png_byte> rgba;
    rgba.reserve(argb.size() * 4);
    // The shifts turn each 0xAARRGGBB pixel into the bytes R, G, B, A that PNG_FORMAT_RGBA
    // expects: 0x80102030 gives 10 20 30 80, whatever the machine's byte order.
    for (uint32_t p : argb)
        for (int shift : {16, 8, 0, 24})
            rgba.push_back(static_cast<png_byte>(p >> shift));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    // The row stride of 0 means rows without gaps.
    if (!png_image_write_to_file(&image, argv[1], 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "lumenharbor_icon: cannot write %s: %s\n", argv[1], image.message);
        return 1;
    }
    return 0;
}
