// PrintModule: module 6 on the module shell. It keeps the shell's menu
// announcement and least size and answers the framework in its own way: its
// window is asked for its left offset, item states and commands with the
// print window's messages, the browser's file list is read but never
// cleared, and leaving for any module but the project manager clears the
// rendered project pages (shared value 4).
//
// PrintSharedObj is its host-message subscriber: while a dialog screen of
// the print window is active it routes every message to the screens; it
// sizes the window on WM_SIZE and passes skin changes on; the rest is the
// shell's hook, with "TransferFile" read by PrintTransferFile.
#pragma once

#include "support/AppShell.h"

namespace print {

class PrintModule : public AppModule {
public:
    int AllowDeactivate(Module* next) override;
    void ActivateSelf(Module* previous) override;
    void DeactivateSelf(Module* next) override;
    long Interface(unsigned int message, unsigned int subCode, long w, long l) override;

private:
    long OnMenu(unsigned int subCode, long w, long l);
    bool LiveWindow() const { return window_ && IsWindow(window_); }
};

class PrintSharedObj : public SOBJModuleHook {
public:
    long InterfaceSelf(unsigned int message, unsigned int subCode, long pass, long record) override;
};

// "TransferFile": "HasPPD" opens "SpecFile" (2114); else each numbered file
// is added (2116, keys "0" up to "TotalNum" - 1, ending at the first key
// that is missing); else "Directory" goes to the mini browser.
void PrintTransferFile(HWND window, const char* iniPath);

// Set while ActivateSelf creates and places the window.
int PrintPlacing();

}  // namespace print
