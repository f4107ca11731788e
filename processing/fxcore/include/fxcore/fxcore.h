// The effects engine: some thirty numbered effects on packed DIBs.
//
// Accepts a DIB in a movable global block with a 40-byte header, width and
// height above 0, 1, 4, 8 or 24 bits, no more colours used than the depth
// can index, and its colour table and rows inside the block; anything else
// gives null. Which image kinds an effect takes is its own (true colour and
// gray unless it says otherwise). The input is never changed or freed; a
// returned DIB is new and the caller frees it with GlobalFree. Effects that
// draw random numbers use the calling thread's generator, which starts at 1
// on every thread and is never reseeded here.
#pragma once

#define FXCORE_API __attribute__((visibility("default")))

extern "C" {

// Runs effect `code & 0xFF` (sub-code `(code >> 8) & 0xFF`). With `params`
// the five-int block is passed on as it stands and the slider values are
// ignored; otherwise `count` slider values (0..100, 50 the middle) are
// mapped and packed, and a value the effect reads beyond `count` counts as
// the middle slider 50.
FXCORE_API void* DoEnhanceAndEffect(void* dib, int code, const int* values, int count, void* params);
// Runs effect `code` (1..100) with a five-int parameter block; null for a
// null block or a code without an effect.
FXCORE_API void* DoEE(void* dib, int code, int* params);
}
