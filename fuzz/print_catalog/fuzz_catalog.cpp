// libFuzzer entry of the paper catalog over one template file.
#include "CatalogFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return print_fuzz::fuzzCatalog(data, size);
}
