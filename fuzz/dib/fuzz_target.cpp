// libFuzzer target of the dib plug-in's BMP reader.
#include "dib_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return dib::fuzz::BmpReader(data, size); }
