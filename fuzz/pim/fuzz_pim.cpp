// libFuzzer entry of the print-matching decode over one photo file.
#include "PimFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return pim_fuzz::fuzzPim(data, size); }
