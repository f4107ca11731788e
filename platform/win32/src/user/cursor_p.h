// The cursor object behind an HCURSOR (kind Cursor). LoadCursorA answers system
// cursors (no pixels, known by their IDC_* number) and cursors from a module's
// resources (32-bit pixels). Both are shared: they live until their module is
// unloaded (system cursors for the whole process), and DestroyCursor leaves them.
#pragma once

#include "handles_p.h"
#include "win32/base.h"
#include "win32/structs.h"

#include <memory>
#include <vector>

namespace lh::win32 {

class CursorObject : public HandleObject {
public:
    CursorObject() : HandleObject(HandleKind::Cursor) {}
    int width = 32;
    int height = 32;
    POINT hotSpot{0, 0};
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first; empty for system cursors
    int systemId = 0;              // the IDC_* number of a system cursor, else 0
    bool shared = true;
    HMODULE owner = nullptr;  // the module whose resources it came from
};

// The live cursor behind a handle, or null.
LHW32_API std::shared_ptr<CursorObject> cursorObject(HCURSOR cursor);

}  // namespace lh::win32
