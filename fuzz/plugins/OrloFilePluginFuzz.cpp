#include "OrloFilePlugin.h"
#include "PluginFuzz.h"
#include "PluginInput.h"

namespace lh::fuzz {

int OrloFilePlugin(const uint8_t* data, size_t size) {
    static const char* const kExtensions[] = {".png", ".gif", ".tif", ".bmp", ".pcx", ".tga", ".psd", ".vlf", ".jpg"};
    if (size == 0)
        return 0;
    InputFile in(data + 1, size - 1, kExtensions[data[0] % (sizeof kExtensions / sizeof *kExtensions)]);
    runPluginEntry(in, qimInfoProc);
    runPluginEntry(in, qimImportProc);
    return 0;
}

}  // namespace lh::fuzz
