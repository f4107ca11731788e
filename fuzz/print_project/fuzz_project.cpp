// libFuzzer entry of the print project reader over one file.
#include "ProjectFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return print_fuzz::fuzzProject(data, size);
}
