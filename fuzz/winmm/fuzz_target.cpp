// Music files of any content through the media control interface.
#include "WinmmFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return winmmFuzzMusic(data, size); }
