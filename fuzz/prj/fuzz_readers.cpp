// libFuzzer target: the project file readers on one input.
#include "ProjectFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return prj_fuzz::fuzzProjectReaders(data, size); }
