// libFuzzer target: bytes taken as an album file read into a content album.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return PhotoBookFuzzAlbum(data, size); }
