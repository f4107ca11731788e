// Small wrappers over the engine's file calls used by every reader and writer
// of the plug-in. Engine errors (QERR_READ, QERR_WRITE, QERR_OPEN) pass
// through unchanged; "short" results are reported as false.
#pragma once

#include "qim/qimpltfm.h"

#include <cstdint>

namespace qimexif {

inline uint32_t fileTell(HANDLE f) { return qimFileGetPos(f, nullptr); }

// Positions above 2 GiB cannot be reached through the engine's signed seek.
inline bool fileSeek(HANDLE f, uint64_t pos) {
    if (pos > 0x7FFFFFFFu)
        return false;
    qimFileSetPos(f, int32_t(pos), 0);
    return true;
}

inline uint32_t fileSize(HANDLE f) { return qimFileGetEOF(f, nullptr); }

// True when exactly n bytes were read.
inline bool fileReadAll(HANDLE f, void* buf, uint32_t n) { return n == 0 || qimFileRead(f, buf, n) == n; }

// True when exactly n bytes were written.
inline bool fileWriteAll(HANDLE f, const void* buf, uint32_t n) { return n == 0 || qimFileWrite(f, buf, n) == n; }

inline uint16_t swap16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
inline uint32_t swap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace qimexif
