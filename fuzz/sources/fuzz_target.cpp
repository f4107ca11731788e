// libFuzzer entry of the album source; the stand-in album library lies beside
// the fuzzer.
#include "AlbumSourceFuzz.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        AlbumSourceFuzzUseLibrary(FUZZ_ALBUM_LIBRARY);
        return true;
    }();
    (void)ready;
    return AlbumSourceFuzzOne(data, size);
}
