// How a SANE device is named as a source.
#pragma once

#include "Scanner.h"
#include "twain/twain.h"

#include <string>

namespace lhtwain {

// "vendor model" (or whichever of the two is there).
std::string productName(const DeviceInfo& device);
// Copies text into a 34-byte field: cut to 33 bytes, never inside a character, and terminated.
void copyField(TW_STR32 field, const std::string& text);

}  // namespace lhtwain
