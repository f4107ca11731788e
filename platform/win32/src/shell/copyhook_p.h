// The shell's copy hooks as SHFileOperationA runs them.
#pragma once

#include "win32/shell.h"

#include <vector>

namespace lh::win32 {

// The hooks registered when the operation starts, created once per operation
// and released with it.
class CopyHooks {
public:
    CopyHooks();
    ~CopyHooks();
    CopyHooks(const CopyHooks&) = delete;
    CopyHooks& operator=(const CopyHooks&) = delete;

    // IDYES when every hook agrees; else the first IDNO or IDCANCEL.
    UINT ask(HWND owner, UINT func, UINT flags, const char* source, const char* destination);

private:
    std::vector<ICopyHookA*> hooks_;
    bool comStarted_ = false;
};

// Tells the file-operation listeners that an operation starts or has ended.
void tellFileOperationListeners(bool starting);

}  // namespace lh::win32
