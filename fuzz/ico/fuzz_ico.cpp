// libFuzzer target: the ".ico" reader at the three sides the layer asks for.
#include "ico_p.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int side : {16, 32, 256})
        if (auto img = lh::win32::decodeIco(data, size, side))
            if (img->argb.size() != static_cast<std::size_t>(img->width) * img->height)
                __builtin_trap();
    return 0;
}
