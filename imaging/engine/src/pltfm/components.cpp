// Dynamic libraries and their entry points.
#include "qim/qimpltfm.h"
#include "win32/module.h"

#include <cstring>

extern "C" {

HMODULE qimCompOpen(const char* path) {
    HMODULE m = path ? LoadLibraryA(path) : nullptr;
    if (!m)
        qimThrow(QERR_FAIL);
    return m;
}

void* qimCompProc(HMODULE module, const qimStr* name) {
    // The name in the ANSI code page, at most 259 bytes and a terminator,
    // never ending inside a multi-byte sequence.
    uint16_t head[1 + MAX_PATH] = {0};
    if (name)
        qimStrnCpy(head, name, 0, MAX_PATH - 1);
    char ansi[4 * MAX_PATH + 1];
    qimStrToCStr(head, ansi);
    size_t cut = MAX_PATH - 1;
    if (std::strlen(ansi) > cut) {
        while (cut > 0 && (uint8_t(ansi[cut]) & 0xC0) == 0x80)
            --cut;
        ansi[cut] = 0;
    }
    FARPROC p = module ? GetProcAddress(module, ansi) : nullptr;
    if (!p)
        qimThrow(QERR_FAIL);
    return reinterpret_cast<void*>(p);
}

int qimCompClose(HMODULE module) { return module ? FreeLibrary(module) : 0; }

}  // extern "C"
