// The card folder choice over card trees made from the input.
#include "DcfFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return share_fuzz::fuzzDcfTree(data, size); }
