// libFuzzer target: the project type of a handed-over project file.
#include "ProjectTypeFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return project_fuzz::fuzzProjectType(data, size);
}
