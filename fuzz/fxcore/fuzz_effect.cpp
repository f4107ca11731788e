// libFuzzer target: an arbitrary bitmap block and effect call through the
// effects engine's front end.
#include "FxcoreFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return fxcore::fuzz::RunEffect(data, size); }
