// libFuzzer target: slot names of a layered layout page.
#include "ProjectFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return prj_fuzz::fuzzLayoutNames(data, size); }
