// ShareModule: module 11 on the module shell. Beyond the shell it keeps the
// path another module sent (0x80000008) and opens it at the next activation
// unless the project manager sent it, and passes the browser's "list the
// drives again" notice (0x8000000f) to its window.
#pragma once

#include "support/AppShell.h"

#include <string>

namespace share {

class ShareModule : public AppModule {
public:
    // The shell's, after the module's "do what" entry (string 117) went to object 16.
    void FinishLoad() override;
    void ActivateSelf(Module* previous) override;
    long Interface(unsigned int message, unsigned int subCode, long w, long l) override;

    const std::string& PendingPath() const { return pending_; }

private:
    std::string pending_;
};

// The module's window messages that others send.
inline constexpr UINT kShareListDrives = 2095;

}  // namespace share
