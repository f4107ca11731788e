// libFuzzer target: the enhanced-metafile reader (METAFILE_FUZZ_WINDOWS unset) or the
// Windows-metafile reader, each played onto a small memory DC, plainly and record by record.
#include "metafile_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef METAFILE_FUZZ_WINDOWS
    lh::fuzzing::fuzzMetafile(data, size, true);
#else
    lh::fuzzing::fuzzMetafile(data, size, false);
#endif
    return 0;
}
