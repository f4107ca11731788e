// Process-wide state a test case changes and must give back, so that the cases
// which follow in the same process start where a process of their own would.
#pragma once

#include "win32.h"

namespace keptstate {

// The current directory when made; set again when it goes.
class KeptCurrentDirectory {
public:
    KeptCurrentDirectory() { GetCurrentDirectoryA(sizeof saved_, saved_); }
    ~KeptCurrentDirectory() {
        if (saved_[0])
            SetCurrentDirectoryA(saved_);
    }
    KeptCurrentDirectory(const KeptCurrentDirectory&) = delete;
    KeptCurrentDirectory& operator=(const KeptCurrentDirectory&) = delete;

private:
    char saved_[MAX_PATH] = {};
};

}  // namespace keptstate
