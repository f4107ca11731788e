// BrowserModule (module 1): the browser's binding to the framework. It
// announces its menu commands, creates its frame inside the work window on
// its first activation, answers the menu bar, the command bar and the other
// modules, hands the selected photos to the next module when it is left and
// takes them back when it returns. The library's entry creates and registers
// it once.
#pragma once

#include "director/IDirector.h"
#include "director/Module.h"
#include "win32.h"

namespace browser {

class SOBJBrowserHook;

class BrowserModule : public Module {
public:
    BrowserModule();
    ~BrowserModule() override;
    long GetRegID() override;
    void FinishLoad() override;
    long Interface(unsigned int message, unsigned int subCode, long w, long l) override;

    HWND Frame() const { return frame_; }
    SOBJBrowserHook* Hook() const { return hook_; }
    // The hand-over to the next module (object 18) and the selection (object 21).
    void FillFileList();
    void FillSelectedFile();

protected:
    int AllowDeactivate(Module* next) override;
    void ActivateSelf(Module* previous) override;
    void DeactivateSelf(Module* next) override;

private:
    long OnTakeOver();
    long OnCommandBar(unsigned int subCode, long w, long l);
    long OnMenu(unsigned int subCode, long w, long l);
    long OnPublishedValue(unsigned int subCode, long w, long l);
    void RestoreSelection();

    HWND frame_;
    SOBJBrowserHook* hook_;
};

// The value host object 10 answered at the last activation.
extern int g_HostActivation;

HINSTANCE ModuleInstance();
// The library's attach: COM, instance, settings, resource library, and the
// module registered unless module 1 exists. 1 always.
int BrowserAttach(HINSTANCE instance);
// The library is going: the settings are written back, the resource library freed.
void BrowserDetach();

// The registered browser module, or null.
BrowserModule* RegisteredBrowser();
// 1 when the director's current module is the browser.
int BrowserIsCurrent();

}  // namespace browser
