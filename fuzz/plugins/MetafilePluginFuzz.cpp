#include "PluginFuzz.h"
#include "PluginInput.h"

// The plug-in's entries, as the scheduler finds them in the library.
extern "C" int32_t qimImportProc(QimView* view, HANDLE file);
extern "C" int32_t qimInfoProc(QimView* view, HANDLE file);

namespace lh::fuzz {

int MetafilePlugin(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    InputFile in(data + 1, size - 1, data[0] % 2 ? ".wmf" : ".emf");
    runPluginEntry(in, qimInfoProc);
    runPluginEntry(in, qimImportProc);
    return 0;
}

}  // namespace lh::fuzz
