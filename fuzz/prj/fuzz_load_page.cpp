// libFuzzer target: a layout page opened, filled and relaid in the page edit window.
#include "ProjectFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return prj_fuzz::fuzzLoadPage(data, size); }
