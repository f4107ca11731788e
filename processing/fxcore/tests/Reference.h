// Plain implementations of the engine's filters, straight from their
// formulas (every window summed or sorted afresh, every drop swapped pixel
// by pixel), for the differential tests of the fast routines. Each takes a
// true colour or gray DIB and answers the output's pixel rows without
// padding.
#pragma once

#include "FxDibs.h"

namespace fxref {

std::vector<BYTE> softBlur(const fxtest::Dib& in, int k, int weight);
std::vector<BYTE> unsharp(const fxtest::Dib& in, int k, int amount, int threshold);
std::vector<BYTE> median(const fxtest::Dib& in, int k);
std::vector<BYTE> mode(const fxtest::Dib& in, int r);
std::vector<BYTE> motionBlur(const fxtest::Dib& in, int length, int direction);
// Draws from the calling thread's generator as the engine does.
std::vector<BYTE> drip(const fxtest::Dib& in, int amount);

}  // namespace fxref
