/*
 * Gives the bytes after the first to the plug-in's information entry and then its import entry,
 * through one file.
 */
#include "OrloFilePlugin.h"
#include "../orlo/OrloFuzzInput.h"
#include "PluginFuzz.h"
#include "PluginInput.h"

namespace lh::fuzz {

int OrloFilePlugin(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    InputFile in(data + 1, size - 1, orloExtension(data[0]));
    runPluginEntry(in, qimInfoProc);
    runPluginEntry(in, qimImportProc);
    return 0;
}

}  // namespace lh::fuzz
