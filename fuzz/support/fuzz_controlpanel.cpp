// libFuzzer target: the control-panel XML reader.
#include "ControlPanelFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return support::fuzz::readControlPanel(data, size);
}
