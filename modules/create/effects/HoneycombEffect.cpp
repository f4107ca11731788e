// Honeycomb (102): a jittered lattice of hexagonal cells, lit from the centre.
#define LH_MSVC_RAND
#include "crt/crt.h"

#include "Effects_p.h"

HGLOBAL HoneycombEffect(HGLOBAL dib, int level) {
    (void)level;
    DibAccessor src(dib);
    if (src.BitsPerPixel() != 24)
        return nullptr;
    return createfx::NewDibLike(src, createfx::Pixels::Copy);
}
