#include "dib_fuzz.h"

#include "BmpFormat.h"
#include "DibPlugin.h"
#include "../plugins/PluginInput.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace dib::fuzz {

using lh::fuzz::InputFile;
using lh::fuzz::runPluginEntry;

int BmpReader(const uint8_t* data, size_t size) {
    // Small pictures only, so that each input stays fast.
    dibLimits().maxPixels = uint64_t(1) << 20;
    InputFile in(data, size, ".bmp");
    runPluginEntry(in, qimImportProc);
    runPluginEntry(in, qimInfoProc);
    return 0;
}

}  // namespace dib::fuzz
